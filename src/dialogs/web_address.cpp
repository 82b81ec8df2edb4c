/*
 * Accepts an address only if it parses, its scheme is http or https in either case, and it names a
 * host.
 */
#include "dialogs/web_address.h"

#include <QString>

bool is_web_address(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool is_web_address(std::string_view url) {
    return is_web_address(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}
