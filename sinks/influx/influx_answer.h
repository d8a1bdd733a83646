#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvane {

// What an answer of a time-series database to a write of line protocol means
// for the points that were sent.
enum class WriteOutcome {
    Written,        // every point was stored
    PartlyWritten,  // the good lines were stored, `dropped` were not, and never will be
    Retry,          // the server could not take them now: send the same again later
    Refused,        // not until the operator acts (no such database, wrong password, moved): wait
};

struct WriteAnswer {
    WriteOutcome outcome = WriteOutcome::Written;
    std::size_t dropped = 0;
    std::string message;  // what to tell the user, empty when all went well
};

// Reads the HTTP status, body and Location of an answer to POST URL/write
// for `points` points to `database`. The message names the server by `url`,
// its base, the status and the first line of the answer. A refused user or
// password is told to `credentialsRemedy` "a user that may write to" the
// database.
WriteAnswer ReadWriteAnswer(long status, std::string_view body, std::string_view url, std::string_view database,
                            std::size_t points,
                            std::string_view credentialsRemedy = "set INFLUX_USERNAME and INFLUX_PASSWORD to",
                            std::string_view location = {});

}  // namespace norvane
