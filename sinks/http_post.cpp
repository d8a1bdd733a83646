#include "sinks/http_post.h"

#include <algorithm>

#include <curl/curl.h>

namespace norvane {
namespace {

struct AnswerBody {
    std::string& text;
    std::size_t longest;
};

std::size_t KeepAnswer(char* data, std::size_t, std::size_t size, void* answer)
{
    auto& body = *static_cast<AnswerBody*>(answer);
    body.text.append(data, std::min(size, body.longest - std::min(body.longest, body.text.size())));
    return size;
}

}  // namespace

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
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    else
        result.error = error[0] ? error : curl_easy_strerror(code);
    // The buffer and the headers end here; the handle must not point at them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    return result;
}

}  // namespace norvane
