#pragma once
// The one rule for what may be handed to the browser: an http or https
// address with a host. A file: or other address could make the system start a
// local program, and "https:example.org" names no page at all.

#include <QUrl>
#include <string_view>

bool is_web_address(const QUrl& url);
// Parses the UTF-8 text strictly first.
bool is_web_address(std::string_view url);
