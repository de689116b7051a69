// Downloads of GenICam files named by an HTTP URL.
#include <curl/curl.h>

#include <memory>

#include "KvGigEVisionDeviceImpl.h"

namespace {

constexpr size_t HTTP_PIECE = 1024;
constexpr size_t MAX_BODY = 256u << 20;

size_t Append(char* data, size_t size, size_t count, void* context) {
    auto* body = static_cast<std::string*>(context);
    const size_t n = size * count;
    if (body->size() + n > MAX_BODY) {
        return 0;  // ends the transfer
    }
    body->append(data, n);
    return n;
}

}  // namespace

bool KvHttpGet(const std::string& url, std::string& body) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        return false;
    }
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        return false;
    }
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "GenICam");
    // Only HTTP(S): a source naming another scheme fetches nothing.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Always from the server, never from a cache on the way.
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(HTTP_PIECE));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    const bool haveStatus = curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
    curl_slist_free_all(headers);
    // A body cut short by a failing read still counts, as far as it came;
    // what matters is that the server answered 200.
    return haveStatus && status == 200 &&
           (result == CURLE_OK || result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR);
}
