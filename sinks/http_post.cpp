/*
 * Sends one POST over the caller's libcurl easy handle and gathers what came back into an
 * HttpAnswer. For the length of curl_easy_perform, PostBody installs two callbacks: KeepAnswer
 * appends body bytes up to a cap, and KeepHeader picks Location and Retry-After out of each header
 * line. RetryAfterOf turns a Retry-After value into a wait in seconds. Afterwards the pointers
 * into PostBody's own stack are taken off the handle, so it can be reused for the next post.
 */
#include "sinks/http_post.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <curl/curl.h>

#include "decoder/trim_blanks.h"

namespace norvane {
namespace {

// Holds the answer's string by reference, so KeepAnswer writes straight into the HttpAnswer's
// body.
struct AnswerBody {
    std::string& text;
    std::size_t longest;
};

std::size_t KeepAnswer(char* data, std::size_t, std::size_t size, void* answer)
{
    auto& body = *static_cast<AnswerBody*>(answer);
    // It returns size even when it keeps nothing more, because a smaller return makes libcurl
    // abort the transfer. With longest 10 and 8 bytes kept, a 5-byte chunk adds only 2.
    body.text.append(data, std::min(size, body.longest - std::min(body.longest, body.text.size())));
    return size;
}

bool NameIs(std::string_view line, std::string_view name)
{
    // `name` must be given in lower case, and the colon must follow it directly, so "Location: /x"
    // matches "location".
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    return true;
}

// Keeps the headers the senders act on; a new status line (after an interim
// answer) starts afresh.
std::size_t KeepHeader(char* data, std::size_t, std::size_t size, void* into)
{
    auto& answer = *static_cast<HttpAnswer*>(into);
    std::string_view line(data, size);
    line = line.substr(0, line.find_first_of("\r\n"));
    if (line.rfind("HTTP/", 0) == 0) {
        answer.location.clear();
        answer.retryAfter.reset();
    } else if (NameIs(line, "location")) {
        // The 9 skips "location:" and the 12 skips "retry-after:", letters plus colon.
        answer.location = TrimBlanks(line.substr(9));
    } else if (NameIs(line, "retry-after")) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch());
        answer.retryAfter = RetryAfterOf(TrimBlanks(line.substr(12)), now);
    }
    return size;
}

}  // namespace

std::optional<std::chrono::seconds> RetryAfterOf(std::string_view value, std::chrono::seconds now)
{
    if (value.empty())
        return std::nullopt;
    // All digits means a delay in seconds. More than 9 digits are clamped so that stol cannot
    // overflow: "1234567890" gives 999999999.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (value.size() > 9)
            return std::chrono::seconds(999999999);
        return std::chrono::seconds(std::stol(std::string(value)));
    }
    const time_t when = curl_getdate(std::string(value).c_str(), nullptr);
    if (when < 0)
        return std::nullopt;
    // A date already past gives a wait of zero, never a negative one.
    return std::max(std::chrono::seconds(0), std::chrono::seconds(when) - now);
}

HttpAnswer PostBody(void* handle, std::string_view body, std::size_t longestAnswer, curl_slist* headers)
{
    HttpAnswer result;
    AnswerBody answer{result.body, longestAnswer};
    CURL* curl = static_cast<CURL*>(handle);
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result);
    const CURLcode code = curl_easy_perform(curl);
    // The status stays 0 when the transfer failed, which callers read as "no answer".
    if (code == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    else
        result.error = error[0] ? error : curl_easy_strerror(code);
    // The buffer and the headers end here; the handle must not point at them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    return result;
}

}  // namespace norvane
