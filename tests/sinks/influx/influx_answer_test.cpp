// What each answer of the database to a write means for the batch.
#include <gtest/gtest.h>

#include "sinks/influx/influx_answer.h"

namespace norvane::testing {
namespace {

TEST(InfluxAnswer, EachStatusLeadsToItsOutcome)
{
    // One case gives the HTTP status, the body, the outcome and dropped count expected, and a part
    // that the message must contain.
    struct Case {
        long status;
        const char* body;
        WriteOutcome outcome;
        std::size_t dropped;
        const char* saying;  // part of the message
    };
    // Other 2xx codes than 200 and 204 are refused. A 400 with "dropped=3" drops 3 of 10; a parse
    // error without "partial write" drops all 10; "dropped=0" counts as 1. Codes 5xx, 429 and 408
    // lead to a retry.
    const std::vector<Case> cases{
        {204, "", WriteOutcome::Written, 0, ""},
        {200, "", WriteOutcome::Written, 0, ""},
        {201, "<html>created</html>", WriteOutcome::Refused, 0, "answered 201: <html>created</html>"},
        {400, R"({"error":"partial write: field type conflict: input field \"rssi\" dropped=3"})",
         WriteOutcome::PartlyWritten, 3, "answered 400: refused 3 of 10 points: partial write: field type conflict"},
        {400, R"({"error":"unable to parse 'x': missing fields"})", WriteOutcome::PartlyWritten, 10,
         "unable to parse"},
        {400, R"({"error":"partial write: unable to parse 'bad line': invalid field format dropped=0"})",
         WriteOutcome::PartlyWritten, 1, "refused 1 of 10 points"},
        {401, R"({"error":"authorization failed"})", WriteOutcome::Refused, 0,
         "answered 401: authorization failed; set INFLUX_USERNAME and INFLUX_PASSWORD"},
        {403, R"({"error":"user is not authorized to write to database \"telemetry\""})", WriteOutcome::Refused, 0,
         "answered 403"},
        {404, R"({"error":"database not found: \"telemetry\""})", WriteOutcome::Refused, 0,
         R"(answered 404: database not found: "telemetry"; it has no database "telemetry": create it with: influx -execute 'CREATE DATABASE "telemetry"' on the server, or: curl -XPOST 'http://127.0.0.1:8086/query' --data-urlencode 'q=CREATE DATABASE "telemetry"')"},
        {404, "404 page not found\nmore\n", WriteOutcome::Refused, 0, "answered 404: 404 page not found"},
        {301, "<html>moved</html>", WriteOutcome::Refused, 0,
         "answered 301: <html>moved</html> (moved to https://db.example/write); give the address of the server itself"},
        {413, R"({"error":"Request Entity Too Large"})", WriteOutcome::Refused, 0, "answered 413"},
        {500, R"({"error":"timeout"})", WriteOutcome::Retry, 0, "answered 500: timeout"},
        {503, "", WriteOutcome::Retry, 0, "answered 503"},
        {429, "", WriteOutcome::Retry, 0, "answered 429"},
        {408, "", WriteOutcome::Retry, 0, "answered 408"},
    };
    for (const Case& c : cases) {
        // The arguments are the server address, the database, a batch of 10 points and the
        // caller's remedy text. A redirect target is given only in the 301 case, so only its
        // message names where the server moved.
        const WriteAnswer answer = ReadWriteAnswer(c.status, c.body, "http://127.0.0.1:8086", "telemetry", 10,
                                                   "set INFLUX_USERNAME and INFLUX_PASSWORD to",
                                                   c.status == 301 ? "https://db.example/write" : "");
        EXPECT_EQ(answer.outcome, c.outcome) << c.status << " " << c.body;
        EXPECT_EQ(answer.dropped, c.dropped) << c.status << " " << c.body;
        EXPECT_NE(answer.message.find(c.saying), std::string::npos) << answer.message;
        // The 404 case with "more" on its second line shows that only the first line of a body is
        // quoted.
        EXPECT_EQ(answer.message.find("more"), std::string::npos) << "the first line of the answer only";
    }
}

// The remedy text comes from the caller, so the same 401 tells a command-line user to set the
// variables and a dialog user to choose another user. In both cases the message ends with the
// database name.
TEST(InfluxAnswer, ARefusedPasswordIsToldTheRemedyOfTheCaller)
{
    const WriteAnswer answer = ReadWriteAnswer(401, R"({"error":"authorization failed"})", "http://127.0.0.1:8086",
                                               "telemetry", 10, "in the dialog choose");
    EXPECT_EQ(answer.message, "InfluxDB at http://127.0.0.1:8086 answered 401: authorization failed; in the dialog "
                              "choose a user that may write to \"telemetry\"");
}

}  // namespace
}  // namespace norvane::testing
