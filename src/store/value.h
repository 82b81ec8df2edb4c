#pragma once
// The values kept in a store file: always a list, whose items are texts,
// integers or tuples of four integers. Settings are lists of one item; a task
// record is a list of six texts. Their byte form: store/value_codec.h.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using Quad = std::array<std::int64_t, 4>;
using Item = std::variant<std::int64_t, std::string, Quad>;
using Value = std::vector<Item>;
