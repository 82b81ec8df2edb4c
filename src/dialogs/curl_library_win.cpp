// On Windows libcurl is linked statically (Schannel, HTTP only: about 600 KB
// in the executable), so there is no library to find or ship.
#include "dialogs/curl_library.h"

namespace {

const CurlLibrary* init() {
    static const CurlLibrary api{curl_global_init,  curl_easy_init,    curl_easy_setopt,  curl_easy_perform,
                                 curl_easy_getinfo, curl_easy_cleanup, curl_easy_strerror};
    return api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? &api : nullptr;
}

}  // namespace

const CurlLibrary* curl_library() {
    static const CurlLibrary* api = init();
    return api;
}
