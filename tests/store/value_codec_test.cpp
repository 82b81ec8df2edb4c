#include "store/value_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <string>

// Every allocation of this test program goes through these, so that a test can
// see how much memory the decoder holds at its peak. A block carries its size
// in a header when it was made while counting, and 0 otherwise, so that freeing
// an older block does not disturb the count.
namespace {
constexpr std::size_t kHeader = 16;  // keeps malloc's alignment
std::atomic<bool> counting{false};
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
}  // namespace

void* operator new(std::size_t n) {
    auto* base = static_cast<char*>(std::malloc(n + kHeader));
    if (!base) throw std::bad_alloc();
    std::size_t counted = 0;
    if (counting) {
        counted = n;
        const std::size_t now = live_bytes += n;
        std::size_t peak = peak_bytes;
        while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
        }
    }
    *reinterpret_cast<std::size_t*>(base) = counted;
    return base + kHeader;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - kHeader;
    live_bytes -= *reinterpret_cast<std::size_t*>(base);
    std::free(base);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The most memory held at once, beyond what was held before, while f runs.
std::size_t peak_allocation(const std::function<void()>& f) {
    live_bytes = 0;
    peak_bytes = 0;
    counting = true;
    try {
        f();
    } catch (...) {
        counting = false;
        throw;
    }
    counting = false;
    return peak_bytes;
}

// "80 05 95" -> the three bytes.
std::string hex(std::string_view text) {
    std::string out;
    int nibbles = 0;
    unsigned v = 0;
    for (char c : text) {
        if (c == ' ') continue;
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(v));
            nibbles = 0;
            v = 0;
        }
    }
    return out;
}

std::string le64(std::uint64_t n) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    return out;
}

// Header and one frame around the body.
std::string framed(const std::string& body) { return hex("80 05 95") + le64(body.size()) + body; }

std::string show(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

const Value kRecord{std::string("考试"),    std::string("2022-06-07"), std::string("180"),
                    std::string("#080808"), std::string("ab1cd"),      std::string("white")};

TEST(ValueEncoding, WritesTheStoredSamplesExactly) {
    struct Case {
        const char* what;
        Value value;
        const char* bytes;
    };
    const Case cases[] = {
        {"text Acrylic",
         {std::string("Acrylic")},
         "80 05 95 0e 00 00 00 00 00 00 00 5d 94 8c 07 41 63 72 79 6c 69 63 94 61 2e"},
        {"tile geometry",
         {Quad{300, 84, 20, 20}},
         "80 05 95 10 00 00 00 00 00 00 00 5d 94 28 4d 2c 01 4b 54 4b 14 4b 14 74 94 61 2e"},
        {"negative x",
         {Quad{300, 84, -20, 20}},
         "80 05 95 13 00 00 00 00 00 00 00 5d 94 28 4d 2c 01 4b 54 4a ec ff ff ff 4b 14 74 94 61 2e"},
        {"integer 1", {std::int64_t{1}}, "80 05 95 06 00 00 00 00 00 00 00 5d 94 4b 01 61 2e"},
        {"integer 0", {std::int64_t{0}}, "80 05 95 06 00 00 00 00 00 00 00 5d 94 4b 00 61 2e"},
        {"chinese text",
         {std::string("普通模式")},
         "80 05 95 13 00 00 00 00 00 00 00 5d 94 8c 0c e6 99 ae e9 80 9a e6 a8 a1 e5 bc 8f 94 61 2e"},
        {"task record", kRecord,
         "80 05 95 3b 00 00 00 00 00 00 00 5d 94 28 8c 06 e8 80 83 e8 af 95 94 8c 0a 32 30 32 32 2d 30 36 2d 30 37 94 "
         "8c 03 31 38 30 94 8c 07 23 30 38 30 38 30 38 94 8c 05 61 62 31 63 64 94 8c 05 77 68 69 74 65 94 65 2e"},
        // A frame under four bytes goes without its header.
        {"empty list", {}, "80 05 5d 94 2e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(encode_value(c.value)), show(hex(c.bytes)));
        EXPECT_EQ(decode_value(hex(c.bytes)), c.value);
    }
}

TEST(ValueEncoding, PicksTheSmallestIntegerForm) {
    constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t value;
        const char* item;
    };
    const Case cases[] = {
        {255, "4b ff"},
        {256, "4d 00 01"},
        {65535, "4d ff ff"},
        {65536, "4a 00 00 01 00"},
        {-1, "4a ff ff ff ff"},
        {i32max, "4a ff ff ff 7f"},
        {i32min, "4a 00 00 00 80"},
        {std::int64_t{i32max} + 1, "8a 05 00 00 00 80 00"},
        {std::int64_t{i32min} - 1, "8a 05 ff ff ff 7f ff"},
        {std::int64_t{1} << 39, "8a 06 00 00 00 00 80 00"},
        {-(std::int64_t{1} << 39), "8a 05 00 00 00 00 80"},
        {i64max, "8a 08 ff ff ff ff ff ff ff 7f"},
        {i64min, "8a 08 00 00 00 00 00 00 00 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string body = hex("5d 94") + hex(c.item) + hex("61 2e");
        const std::string want = framed(body);
        EXPECT_EQ(show(encode_value({c.value})), show(want));
        EXPECT_EQ(decode_value(want), Value{c.value});
    }
}

TEST(ValueEncoding, SwitchesToTheLongTextFormAt256Bytes) {
    const std::string t255(255, 'a'), t256(256, 'b');
    EXPECT_EQ(encode_value({t255}), framed(hex("5d 94 8c ff") + t255 + hex("94 61 2e")));
    EXPECT_EQ(encode_value({t256}), framed(hex("5d 94 58 00 01 00 00") + t256 + hex("94 61 2e")));
    EXPECT_EQ(decode_value(encode_value({t256})), Value{t256});
}

// Where two encodings first differ, for values too long to print.
std::string first_difference(const std::string& got, const std::string& want) {
    const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (g == got.end() && w == want.end()) return "none";
    const auto at = static_cast<std::size_t>(g - got.begin());
    return "at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " (want " +
           std::to_string(want.size()) + "): " + show(got.substr(at, 12)) + " instead of " + show(want.substr(at, 12));
}

TEST(ValueEncoding, SplitsLargeValuesIntoFrames) {
    const std::string big(20000, 'x');
    const std::string text = hex("58 20 4e 00 00") + big + hex("94");
    const std::string huge(65536, 'y');
    // With the list's opening, its memo mark and the text's own, a frame of
    // exactly 65,536 bytes.
    const std::string fills(65527, 'f');
    const std::string kib65_a(66560, 'p'), kib65_b(66560, 'q');
    const auto frame = [](const std::string& body) { return hex("95") + le64(body.size()) + body; };
    struct Case {
        const char* what;
        Value value;
        std::string bytes;
    };
    const Case cases[] = {
        // The frame passes 65,536 bytes after the fourth text, is closed there,
        // and the rest forms a second frame.
        {"six texts of 20,000 bytes", Value(6, big),
         hex("80 05") + frame(hex("5d 94 28") + text + text + text + text) + frame(text + text + hex("65 2e"))},
        {"a frame of exactly 65,536 bytes is full", Value{fills, std::string("b")},
         hex("80 05") + frame(hex("5d 94 28 58 f7 ff 00 00") + fills + hex("94")) + frame(hex("8c 01 62 94 65 2e"))},
        // A text of 65,536 bytes stands outside any frame; the short pieces
        // around it are framed only when they reach four bytes.
        {"a text of 65,536 bytes between short items", Value{std::string("a"), huge, std::int64_t{1}},
         hex("80 05") + frame(hex("5d 94 28 8c 01 61 94")) + hex("58 00 00 01 00") + huge +
             frame(hex("94 4b 01 65 2e"))},
        {"a text of 65,536 bytes alone", Value{huge}, hex("80 05 5d 94 58 00 00 01 00") + huge + hex("94 61 2e")},
        // Between the two unframed texts: the first one's memo mark and the
        // empty text make exactly four bytes, which get a header.
        {"two texts of 65 KiB around an empty one", Value{kib65_a, std::string(), kib65_b},
         hex("80 05 5d 94 28 58 00 04 01 00") + kib65_a + frame(hex("94 8c 00 94")) + hex("58 00 04 01 00") + kib65_b +
             hex("94 65 2e")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string encoded = encode_value(c.value);
        EXPECT_TRUE(encoded == c.bytes) << first_difference(encoded, c.bytes);
        EXPECT_EQ(decode_value(c.bytes), c.value);
    }
}

TEST(ValueDecoding, AcceptsRecallsAndFrameHeadersAnywhere) {
    struct Case {
        const char* what;
        std::string bytes;
        Value want;
    };
    Value recalled = kRecord;
    recalled[2] = std::string("考试");
    const Case cases[] = {
        // The record with its day count replaced by a recall of the name.
        {"recall",
         hex("80 05 95 37 00 00 00 00 00 00 00 5d 94 28 8c 06 e8 80 83 e8 af 95 94 8c 0a 32 30 32 32 2d 30 36 2d 30 37 "
             "94 68 01 8c 07 23 30 38 30 38 30 38 94 8c 05 61 62 31 63 64 94 8c 05 77 68 69 74 65 94 65 2e"),
         recalled},
        {"long recall", hex("80 05 5d 94 28 8c 01 61 94 6a 01 00 00 00 65 2e"), {std::string("a"), std::string("a")}},
        {"recall of a tuple",
         hex("80 05 5d 94 28 28 4b 01 4b 02 4b 03 4b 04 74 94 68 01 65 2e"),
         {Quad{1, 2, 3, 4}, Quad{1, 2, 3, 4}}},
        {"no frame at all", hex("80 05 5d 94 4b 07 61 2e"), {std::int64_t{7}}},
        {"frame headers between opcodes",
         hex("80 05 95 02 00 00 00 00 00 00 00 5d 94 95 00 00 00 00 00 00 00 00 4b 07 95 02 00 00 00 00 00 00 00 61 "
             "2e"),
         {std::int64_t{7}}},
        {"zero-width long integer", hex("80 05 5d 94 8a 00 61 2e"), {std::int64_t{0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode_value(c.bytes), c.want);
    }
}

std::string repeat(const std::string& piece, std::size_t total) {
    std::string out;
    while (out.size() < total) out += piece;
    return out;
}

TEST(ValueDecoding, RefusesBadEncodings) {
    const std::string ok = hex("80 05 95 06 00 00 00 00 00 00 00 5d 94 4b 01 61 2e");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no header", hex("5d 94 4b 01 61 2e")},
        {"other version", hex("80 04 5d 94 4b 01 61 2e")},
        {"truncated before stop", ok.substr(0, ok.size() - 1)},
        {"truncated integer", ok.substr(0, 14)},
        {"truncated frame length", ok.substr(0, 6)},
        {"unknown opcode", hex("80 05 5d 94 4b 01 61 ff 2e")},
        {"float opcode", hex("80 05 5d 94 47 00 00 00 00 00 00 00 00 61 2e")},
        {"stop before the list is complete", hex("80 05 5d 94 28 4b 01 2e")},
        {"stop with two objects", hex("80 05 5d 94 4b 01 2e")},
        {"stop on an integer", hex("80 05 4b 01 2e")},
        {"nothing but stop", hex("80 05 2e")},
        {"data after stop", ok + hex("2e")},
        {"frame length past the end", hex("80 05 95 ff 00 00 00 00 00 00 00 5d 94 4b 01 61 2e")},
        {"huge frame length", hex("80 05 95 ff ff ff ff ff ff ff ff 5d 94 4b 01 61 2e")},
        {"text length past the end", hex("80 05 5d 94 8c 09 61 62 94 61 2e")},
        {"long text length past the end", hex("80 05 5d 94 58 ff ff ff ff 61 62 94 61 2e")},
        {"memo index never set", hex("80 05 5d 94 68 05 61 2e")},
        {"long memo index never set", hex("80 05 5d 94 6a ff ff ff ff 61 2e")},
        {"remember on an empty stack", hex("80 05 94 5d 2e")},
        {"append without an item", hex("80 05 5d 94 61 2e")},
        {"append many without a mark", hex("80 05 5d 94 4b 01 65 2e")},
        {"append to an integer", hex("80 05 4b 01 4b 02 61 2e")},
        {"list inside itself", hex("80 05 5d 94 68 00 61 2e")},
        {"tuple of three", hex("80 05 5d 94 28 4b 01 4b 02 4b 03 74 61 2e")},
        {"tuple with a text", hex("80 05 5d 94 28 4b 01 4b 02 4b 03 8c 01 61 74 61 2e")},
        {"long integer wider than 64 bits", hex("80 05 5d 94 8a 09 00 00 00 00 00 00 00 00 01 61 2e")},
        {"text that is not UTF-8", hex("80 05 5d 94 8c 02 c3 28 94 61 2e")},
        // Within the item bound, but 64 times the text is far more than a
        // multiple of the value's size.
        {"a 60 KB text recalled 63 times", hex("80 05 5d 94 28 58 60 ea 00 00") + std::string(60000, 'z') + hex("94") +
                                               repeat(hex("68 01"), 2 * 63) + hex("65 2e")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(decode_value(c.bytes), DecodeError);
    }
}

TEST(ValueDecoding, HostileValuesNeedNoMoreMemoryThanASmallMultipleOfTheirSize) {
    // Each input is about 1 MiB of opcodes that are cheap to write and dear to
    // hold. Reading one may need the input's size a few times over (texts are
    // copied into the value), never the ninety times that one-byte objects
    // would cost if nothing bounded them.
    constexpr std::size_t kSize = 1 << 20;
    const std::string head = hex("80 05 5d 94");
    const std::string text = hex("58 60 ea 00 00") + std::string(60000, 'z') + hex("94");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"new lists", hex("80 05") + repeat(hex("5d"), kSize)},
        {"new lists, each remembered", hex("80 05") + repeat(hex("5d 94"), kSize)},
        {"marks", head + repeat(hex("28"), kSize)},
        {"the list remembered again and again", head + repeat(hex("94"), kSize)},
        {"recalls of the list", head + repeat(hex("68 00"), kSize)},
        {"recalls remembered", head + repeat(hex("68 00 94"), kSize)},
        {"integers", head + hex("28") + repeat(hex("4b 01"), kSize) + hex("65 2e")},
        {"integers appended one by one", head + repeat(hex("4b 01 61"), kSize) + hex("2e")},
        {"tuples recalled and appended",
         head + hex("28 4b 01 4b 02 4b 03 4b 04 74 94 61") + repeat(hex("68 01 61"), kSize) + hex("2e")},
        {"lists filled one by one", hex("80 05") + repeat(hex("5d 4b 01 61"), kSize)},
        {"short texts", head + hex("28") + repeat(hex("8c 00 94"), kSize) + hex("65 2e")},
        // 60 KB recalled 17,000 times would be a gigabyte of decoded text.
        {"a long text recalled", head + hex("28") + text + repeat(hex("68 01"), kSize - text.size()) + hex("65 2e")},
        {"a long text recalled and appended one by one",
         head + text + hex("61") + repeat(hex("68 01 61"), kSize - text.size()) + hex("2e")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t peak = peak_allocation([&] { EXPECT_THROW(decode_value(c.bytes), DecodeError); });
        EXPECT_LE(peak, 6 * c.bytes.size()) << peak / c.bytes.size() << " bytes per input byte";
    }
}

TEST(ValueDecoding, ReadsAsManyItemsAsCanBeWritten) {
    // The bounds leave room for far more than a stored value holds: a list of
    // 64 tuples, or of 64 texts (each remembered), reads back whole.
    const Value tuples(64, Quad{1, -2, 70000, std::int64_t{1} << 40});
    EXPECT_EQ(decode_value(encode_value(tuples)), tuples);
    Value texts;
    for (int i = 0; i < 64; ++i) texts.emplace_back(std::string(300, static_cast<char>('a' + i % 26)));
    EXPECT_EQ(decode_value(encode_value(texts)), texts);
}

TEST(ValueDecoding, SurvivesRandomAndMutatedInput) {
    // Random bytes, and valid values with a byte changed or cut short: each
    // either decodes or throws DecodeError, and never crashes or hangs.
    std::mt19937 gen(20240229);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string valid[] = {encode_value(kRecord), encode_value({Quad{300, 84, -20, 20}}),
                                 encode_value({std::int64_t{1} << 40})};
    int decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        if (round % 2 == 0) {
            input = hex("80 05");
            const int n = byte(gen) % 40;
            for (int i = 0; i < n; ++i) input.push_back(static_cast<char>(byte(gen)));
        } else {
            input = valid[static_cast<std::size_t>(round / 2) % 3];
            const std::size_t at = static_cast<std::size_t>(byte(gen) * 97 + byte(gen)) % input.size();
            input[at] = static_cast<char>(byte(gen));
            if (round % 3 == 0) input.resize(at);
        }
        try {
            decode_value(input);
            ++decoded;
        } catch (const DecodeError&) {
        }
    }
    EXPECT_GT(decoded, 0);  // some mutations (inside texts) stay readable
}

}  // namespace
