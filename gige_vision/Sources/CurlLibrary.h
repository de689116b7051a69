#pragma once
// libcurl, loaded the first time a GenICam file is fetched over HTTP. A device
// names an HTTP source rarely, and libcurl brings its TLS, Kerberos and LDAP
// libraries with it: linked, every program would load them at start-up.

#include <curl/curl.h>

#include <string>

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL* curl);
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* curl);
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

// The library, loaded and initialised once; null with the reason when this
// machine has no usable libcurl.
const CurlLibrary* LoadCurlLibrary(std::string& problem);
