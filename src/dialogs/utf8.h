#pragma once
// UTF-8 validation for the texts the dialogs read from files and the network.

#include <string_view>

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view bytes);
