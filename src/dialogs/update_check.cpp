#include "dialogs/update_check.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <fstream>
#include <memory>

#include "common/program_dir.h"
#include "common/utf8.h"
#include "common/utf8_path.h"
#include "dialogs/curl_library.h"
#include "dialogs/web_address.h"

#ifndef TESSLY_UPDATE_HOST
#define TESSLY_UPDATE_HOST "localhost"
#endif

namespace {

// The version file is one short line; a larger answer is not one, and keeping
// it whole would let a server fill the memory.
constexpr size_t kMaxBody = 1 << 20;

struct Download {
    std::string body;
    bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    const size_t n = size * count;
    if (n > kMaxBody - d->body.size()) {
        d->too_large = true;
        return 0;  // makes curl stop with a write error
    }
    d->body.append(data, n);
    return n;
}

struct CurlCleanup {
    const CurlLibrary* curl;
    void operator()(CURL* c) const { curl->easy_cleanup(c); }
};

}  // namespace

std::string default_update_host() { return TESSLY_UPDATE_HOST; }

UpdateInfo parse_update_info(std::string_view body) {
    const size_t end = body.find('\n');
    const std::string_view first = end == std::string_view::npos ? body : body.substr(0, end + 1);
    // QJsonDocument would replace invalid UTF-8 silently; the file must be UTF-8.
    if (!is_utf8(first)) throw UpdateCheckError("update check: the first line of update.txt is not UTF-8");
    // QJsonDocument skips a byte-order mark; the file format has none.
    if (first.starts_with("\xEF\xBB\xBF"))
        throw UpdateCheckError("update check: update.txt starts with a byte-order mark");
    const QByteArray bytes(first.data(), static_cast<qsizetype>(first.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw UpdateCheckError("update check: the first line of update.txt is not JSON: " +
                               error.errorString().toStdString() + " at offset " + std::to_string(error.offset));
    if (!doc.isObject()) throw UpdateCheckError("update check: the first line of update.txt is not a JSON object");
    const QJsonObject object = doc.object();
    UpdateInfo info;
    for (const char* key : {"version", "url"}) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined()) throw UpdateCheckError(std::string("update check: update.txt has no key '") + key + "'");
        if (!v.isString()) throw UpdateCheckError(std::string("update check: '") + key + "' in update.txt is not text");
        (std::string_view(key) == "version" ? info.version : info.url) = v.toString().toStdString();
    }
    // Only a web page goes to the browser: a file: or other address could make
    // the system start a local program.
    if (!is_web_address(info.url))
        throw UpdateCheckError("update check: the url in update.txt is not an http or https address: " + info.url);
    return info;
}

UpdateInfo fetch_update_info(const UpdateSource& source) {
    // Emptied before anything else can fail, so that a failed check always
    // leaves it empty; the body is written only once it has arrived whole.
    const std::string target = join_path(source.data_dir, "update.txt");
    std::ofstream file(path_from_utf8(target), std::ios::binary | std::ios::trunc);
    if (!file) throw UpdateCheckError("update check: cannot write " + target);

    const CurlLibrary* api = curl_library();
    if (!api) throw UpdateCheckError("update check: libcurl is not available");
    const auto check = [api](CURLcode code, const char* what) {
        if (code != CURLE_OK)
            throw UpdateCheckError(std::string("update check: ") + what + ": " + api->easy_strerror(code));
    };

    std::unique_ptr<CURL, CurlCleanup> curl(api->easy_init(), CurlCleanup{api});
    if (!curl) throw UpdateCheckError("update check: curl_easy_init failed");
    CURL* c = curl.get();
    const std::string url = "https://" + source.host + "/update.txt";
    if (source.ca_file.empty()) throw UpdateCheckError("update check: no certificate bundle given");
    const std::string& ca_file = source.ca_file;
    Download download;
    char error_text[CURL_ERROR_SIZE] = {};

    check(api->easy_setopt(c, CURLOPT_URL, url.c_str()), "URL");
    check(api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https"), "protocols");
    check(api->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https"), "redirect protocols");
    check(api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L), "follow redirects");
    check(api->easy_setopt(c, CURLOPT_MAXREDIRS, 5L), "redirect limit");
    // The program's own bundle is the only trust store.
    check(api->easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str()), "CA bundle");
    // A TLS backend that has no CA folders (Schannel) refuses the option as not
    // built in: then there is no folder to switch off either.
    if (const CURLcode code = api->easy_setopt(c, CURLOPT_CAPATH, nullptr); code != CURLE_NOT_BUILT_IN)
        check(code, "CA path");
    check(api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "verify peer");
    check(api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "verify host");
    check(api->easy_setopt(c, CURLOPT_TIMEOUT_MS, source.timeout_ms), "time-out");
    check(api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "no signals");
    check(api->easy_setopt(c, CURLOPT_ERRORBUFFER, error_text), "error buffer");
    check(api->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body), "write function");
    check(api->easy_setopt(c, CURLOPT_WRITEDATA, &download), "write data");
    // Refuses an announced length at once; on_body holds the line otherwise.
    check(api->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody)), "size limit");

    const CURLcode result = api->easy_perform(c);
    if (result != CURLE_OK) {
        std::string report = "update check: GET " + url + " failed: " + api->easy_strerror(result) + " (curl error " +
                             std::to_string(static_cast<int>(result)) + ")";
        if (error_text[0]) report += ": " + std::string(error_text);
        if (download.too_large || result == CURLE_FILESIZE_EXCEEDED)
            report += "; the answer is larger than " + std::to_string(kMaxBody) + " bytes";
        throw UpdateCheckError(report);
    }
    file.write(download.body.data(), static_cast<std::streamsize>(download.body.size()));
    file.close();
    if (!file) throw UpdateCheckError("update check: cannot write " + target);
    long status = 0;
    api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    try {
        return parse_update_info(download.body);
    } catch (const UpdateCheckError& e) {
        throw UpdateCheckError(std::string(e.what()) + " (HTTP status " + std::to_string(status) + ", " +
                               std::to_string(download.body.size()) + " bytes from " + url + ")");
    }
}
