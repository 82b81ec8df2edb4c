#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "store/value.h"

namespace {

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

TEST(ValueEncoding, SplitsLargeValuesIntoFrames) {
    // Six texts of 20,000 bytes: the frame passes 65,536 bytes after the
    // fourth, is closed there, and the rest forms a second frame.
    const std::string big(20000, 'x');
    std::string text = hex("58 20 4e 00 00") + big + hex("94");
    const std::string first = hex("5d 94 28") + text + text + text + text;
    const std::string second = text + text + hex("65 2e");
    const Value six(6, big);
    EXPECT_EQ(encode_value(six),
              hex("80 05 95") + le64(first.size()) + first + hex("95") + le64(second.size()) + second);
    EXPECT_EQ(decode_value(encode_value(six)), six);

    // A text of 65,536 bytes stands outside any frame; the short pieces around
    // it are framed only when they reach four bytes.
    const std::string huge(65536, 'y');
    const Value three{std::string("a"), huge, std::int64_t{1}};
    const std::string before = hex("5d 94 28 8c 01 61 94");
    const std::string after = hex("94 4b 01 65 2e");
    EXPECT_EQ(encode_value(three), hex("80 05 95") + le64(before.size()) + before + hex("58 00 00 01 00") + huge +
                                       hex("95") + le64(after.size()) + after);
    EXPECT_EQ(decode_value(encode_value(three)), three);

    EXPECT_EQ(encode_value({huge}), hex("80 05 5d 94 58 00 00 01 00") + huge + hex("94 61 2e"));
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(decode_value(c.bytes), DecodeError);
    }
}

TEST(ValueDecoding, RecallsCannotBlowUpMemory) {
    // A 60 KB text recalled 30,000 times would be 1.8 GB of decoded text.
    std::string bytes = hex("80 05 5d 94 28 58 60 ea 00 00") + std::string(60000, 'z') + hex("94");
    for (int i = 0; i < 30000; ++i) bytes += hex("68 01");
    bytes += hex("65 2e");
    EXPECT_THROW(decode_value(bytes), DecodeError);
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
