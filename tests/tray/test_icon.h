#pragma once
// Writes a small valid .ico file (one 16x16 32-bit image) for the icon rule.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline void write_test_icon(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    auto put16 = [&](unsigned v) {
        bytes.push_back(v & 0xFF);
        bytes.push_back((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const unsigned side = 16;
    const std::uint32_t pixels = side * side * 4, mask = side * 4;  // AND rows padded to 32 bits
    put16(0), put16(1), put16(1);                                   // ICONDIR: icon, one image
    bytes.push_back(side), bytes.push_back(side), bytes.push_back(0), bytes.push_back(0);
    put16(1), put16(32), put32(40 + pixels + mask), put32(6 + 16);  // ICONDIRENTRY
    put32(40), put32(side), put32(side * 2), put16(1), put16(32);   // BITMAPINFOHEADER
    put32(0), put32(pixels + mask), put32(0), put32(0), put32(0), put32(0);
    for (unsigned i = 0; i < side * side; ++i) put32(0xFF2060C0);  // opaque blue
    for (unsigned i = 0; i < mask; ++i) bytes.push_back(0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
