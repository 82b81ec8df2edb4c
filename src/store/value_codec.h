#pragma once
// The byte form of the values kept in a store file (store/value.h): what is
// written and what can be read back. Only the code that encodes or decodes
// includes this.

#include <stdexcept>
#include <string>
#include <string_view>

#include "store/value.h"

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
