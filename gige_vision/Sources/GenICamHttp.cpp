// Downloads of GenICam files named by an HTTP URL.
#include <memory>

#include "CurlLibrary.h"
#include "KvGigEVisionDeviceImpl.h"

namespace {

constexpr size_t HTTP_PIECE = 1024;
constexpr size_t MAX_BODY = 256u << 20;
constexpr long MAX_REDIRECTS = 5;
constexpr const char* DOWNLOAD_FAILED = "Could not download file from HTTP server.";

size_t Append(char* data, size_t size, size_t count, void* context) {
    auto* body = static_cast<std::string*>(context);
    const size_t n = size * count;
    if (body->size() + n > MAX_BODY) {
        return 0;  // ends the transfer
    }
    body->append(data, n);
    return n;
}

// What went wrong, in the words the user reads; the plain text when the
// reason is none of the named ones.
std::string Problem(CURLcode result, long status, const std::string& body, curl_off_t announced,
                    long timeoutSeconds) {
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            return "Could not download file from HTTP server: no complete answer within " +
                   std::to_string(timeoutSeconds) + " s.";
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_WRITE_ERROR:  // Append refused more
            return "Could not download file from HTTP server: the file is larger than " +
                   std::to_string(MAX_BODY >> 20) + " MB.";
        case CURLE_TOO_MANY_REDIRECTS:
            return "Could not download file from HTTP server: more than " +
                   std::to_string(MAX_REDIRECTS) + " redirections.";
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
            if (status == 200) {
                return "Could not download file from HTTP server: the download broke off after " +
                       std::to_string(body.size()) +
                       (announced >= 0 ? " of " + std::to_string(announced) : std::string()) +
                       " bytes.";
            }
            break;
        default:
            break;
    }
    return DOWNLOAD_FAILED;
}

}  // namespace

bool KvHttpGet(const std::string& url, std::string& body, std::string& problem,
               long timeoutSeconds) {
    std::string missing;
    const CurlLibrary* lib = LoadCurlLibrary(missing);
    if (!lib) {
        problem = std::string(DOWNLOAD_FAILED) + " (" + missing + ")";
        return false;
    }
    problem = DOWNLOAD_FAILED;
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(lib->easy_init(), lib->easy_cleanup);
    if (!curl) {
        return false;
    }
    CURL* c = curl.get();
    lib->easy_setopt(c, CURLOPT_URL, url.c_str());
    lib->easy_setopt(c, CURLOPT_USERAGENT, "GenICam");
    // Only HTTP(S), also where a redirection points: a source naming another
    // scheme fetches nothing.
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(c, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    lib->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Always from the server, never from a cache on the way.
    lib->easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    struct curl_slist* headers = lib->slist_append(nullptr, "Cache-Control: no-cache");
    headers = lib->slist_append(headers, "Pragma: no-cache");
    lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(HTTP_PIECE));
    lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, &Append);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // A file announced larger than the cap is refused before its body comes.
    lib->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MAX_BODY));
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    lib->easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    const CURLcode result = lib->easy_perform(c);
    long status = 0;
    lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t announced = -1;
    lib->easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    lib->slist_free_all(headers);
    // Only a whole body is a download: one cut short would be parsed as a
    // file it is not. Where the server announced the length, the body must
    // have it.
    if (result == CURLE_OK && status == 200 &&
        (announced < 0 || static_cast<curl_off_t>(body.size()) == announced)) {
        return true;
    }
    problem = Problem(result == CURLE_OK && status == 200 ? CURLE_PARTIAL_FILE : result, status,
                      body, announced, timeoutSeconds);
    return false;
}
