// What each answer of the database to a write means for the batch.
#include <gtest/gtest.h>

#include "sinks/influx/influx_answer.h"

namespace norvane::testing {
namespace {

TEST(InfluxAnswer, EachStatusLeadsToItsOutcome)
{
    struct Case {
        long status;
        const char* body;
        WriteOutcome outcome;
        std::size_t dropped;
        const char* saying;  // part of the message
    };
    const std::vector<Case> cases{
        {204, "", WriteOutcome::Written, 0, ""},
        {400, R"({"error":"partial write: field type conflict: input field \"rssi\" dropped=3"})",
         WriteOutcome::PartlyWritten, 3, "refused 3 of 10 points: partial write: field type conflict"},
        {400, R"({"error":"unable to parse 'x': missing fields"})", WriteOutcome::PartlyWritten, 10,
         "unable to parse"},
        {401, R"({"error":"authorization failed"})", WriteOutcome::Refused, 0,
         "answered 401: authorization failed; set INFLUX_USERNAME and INFLUX_PASSWORD"},
        {403, R"({"error":"user is not authorized to write to database \"telemetry\""})", WriteOutcome::Refused, 0,
         "answered 403"},
        {404, R"({"error":"database not found: \"telemetry\""})", WriteOutcome::Refused, 0,
         R"(has no database "telemetry"; create it with: curl -XPOST 'http://127.0.0.1:8086/query' --data-urlencode 'q=CREATE DATABASE "telemetry"')"},
        {404, "404 page not found\n", WriteOutcome::Refused, 0, "answered 404: 404 page not found"},
        {413, R"({"error":"Request Entity Too Large"})", WriteOutcome::Refused, 0, "answered 413"},
        {500, R"({"error":"timeout"})", WriteOutcome::Retry, 0, "answered 500: timeout"},
        {503, "", WriteOutcome::Retry, 0, "answered 503"},
        {429, "", WriteOutcome::Retry, 0, "answered 429"},
    };
    for (const Case& c : cases) {
        const WriteAnswer answer = ReadWriteAnswer(c.status, c.body, "http://127.0.0.1:8086", "telemetry", 10);
        EXPECT_EQ(answer.outcome, c.outcome) << c.status << " " << c.body;
        EXPECT_EQ(answer.dropped, c.dropped) << c.status << " " << c.body;
        EXPECT_NE(answer.message.find(c.saying), std::string::npos) << answer.message;
    }
}

TEST(InfluxAnswer, ARefusedPasswordIsToldTheRemedyOfTheCaller)
{
    const WriteAnswer answer = ReadWriteAnswer(401, R"({"error":"authorization failed"})", "http://127.0.0.1:8086",
                                               "telemetry", 10, "in the dialog choose");
    EXPECT_EQ(answer.message, "InfluxDB at http://127.0.0.1:8086 answered 401: authorization failed; in the dialog "
                              "choose a user that may write to \"telemetry\"");
}

}  // namespace
}  // namespace norvane::testing
