#pragma once
// libcurl, loaded the first time an update check runs. Linking it would map
// libcurl and its TLS, LDAP and Kerberos libraries (about 5 MB resident) into a
// program that checks for updates only when asked.

#include <curl/curl.h>

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* curl);
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* curl);
    const char* (*easy_strerror)(CURLcode code);
};

// The loaded library with curl_global_init done, or nullptr when libcurl
// cannot be found. Thread-safe; loads once per process.
const CurlLibrary* curl_library();
