/*
 * Finds libcurl at run time and fills a table of function pointers, so callers need no linked
 * symbols. curl_library runs load once and hands out whatever it returned, null included.
 */
#include "dialogs/curl_library.h"

#include <QLibrary>

namespace {

template <typename F>
bool resolve(QLibrary& lib, const char* name, F& fn) {
    fn = reinterpret_cast<F>(lib.resolve(name));
    return fn != nullptr;
}

const CurlLibrary* load() {
    // libcurl.so.4 on Linux; libcurl.dll or curl.dll on Windows. Never
    // destroyed: an update check's detached thread may still be in libcurl
    // while the process ends.
    static QLibrary& lib = *new QLibrary;
    // The first name that loads wins; -1 marks a name tried without a version number.
    for (const auto& [name, version] : {std::pair{"curl", 4}, std::pair{"libcurl", -1}, std::pair{"curl", -1}}) {
        if (version >= 0)
            lib.setFileNameAndVersion(name, version);
        else
            lib.setFileName(name);
        if (lib.load()) break;
    }
    if (!lib.isLoaded()) return nullptr;
    static CurlLibrary& api = *new CurlLibrary{};
    const bool complete =
        resolve(lib, "curl_global_init", api.global_init) && resolve(lib, "curl_easy_init", api.easy_init) &&
        resolve(lib, "curl_easy_setopt", api.easy_setopt) && resolve(lib, "curl_easy_perform", api.easy_perform) &&
        resolve(lib, "curl_easy_getinfo", api.easy_getinfo) && resolve(lib, "curl_easy_cleanup", api.easy_cleanup) &&
        resolve(lib, "curl_easy_strerror", api.easy_strerror);
    // The && chain stops at the first missing symbol, so curl_global_init is called only once the
    // whole table is filled.
    if (!complete || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &api;
}

}  // namespace

const CurlLibrary* curl_library() {
    // A failed load is remembered too and not tried again.
    static const CurlLibrary* api = load();
    return api;
}
