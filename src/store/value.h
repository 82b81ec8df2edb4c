#pragma once
// The values kept in a store file: always a list, whose items are texts,
// integers or tuples of four integers. Settings are lists of one item; a task
// record is a list of six texts.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using Quad = std::array<std::int64_t, 4>;
using Item = std::variant<std::int64_t, std::string, Quad>;
using Value = std::vector<Item>;

// Raised when stored bytes are not a value this program can read.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The byte form of a value (header, frames, opcodes, stop), exact to the byte.
std::string encode_value(const Value& value);

// Reads what encode_value writes, plus recalls and frame headers anywhere.
// Throws DecodeError on anything else.
Value decode_value(std::string_view bytes);
