#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct curl_slist;

namespace norvane {

// What a POST came back with.
struct HttpAnswer {
    long status = 0;    // 0 when no answer came
    std::string body;
    std::string error;  // why no answer came
    std::string location;  // where a redirection points
    // How long the server asks to be left alone (Retry-After, in seconds or
    // as a date).
    std::optional<std::chrono::seconds> retryAfter;
};

// A Retry-After value: seconds, or an HTTP date (`now` is the time since 1970).
std::optional<std::chrono::seconds> RetryAfterOf(std::string_view value, std::chrono::seconds now);

// POSTs `body` with `headers` (none: libcurl's own) on `curl`, a CURL easy
// handle set up with its address and time-outs; the handle keeps its
// connection for the next post. Of the answer's body the first
// `longestAnswer` bytes are kept: enough to say what went wrong.
HttpAnswer PostBody(void* curl, std::string_view body, std::size_t longestAnswer, curl_slist* headers = nullptr);

}  // namespace norvane
