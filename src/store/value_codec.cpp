#include "store/value_codec.h"

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/utf8.h"

namespace {

namespace op {
constexpr unsigned char proto = 0x80;
constexpr unsigned char frame = 0x95;
constexpr unsigned char empty_list = 0x5d;
constexpr unsigned char memoize = 0x94;
constexpr unsigned char mark = 0x28;
constexpr unsigned char short_text = 0x8c;
constexpr unsigned char long_text = 0x58;
constexpr unsigned char int1 = 0x4b;
constexpr unsigned char int2 = 0x4d;
constexpr unsigned char int4 = 0x4a;
constexpr unsigned char long1 = 0x8a;
constexpr unsigned char tuple = 0x74;
constexpr unsigned char append = 0x61;
constexpr unsigned char appends = 0x65;
constexpr unsigned char get = 0x68;
constexpr unsigned char long_get = 0x6a;
constexpr unsigned char stop = 0x2e;
}  // namespace op

constexpr unsigned char kVersion = 5;
// A frame is closed once it holds this much; a text this long goes unframed.
constexpr std::size_t kFrameTarget = 65536;
// A frame shorter than this is not worth its 9-byte header.
constexpr std::size_t kFrameMin = 4;
constexpr std::size_t kFrameHeader = 9;

void put_le(std::string& out, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Writes opcodes into frames: each frame gets a header slot when it opens,
// which is filled in (or dropped, for a tiny frame) when the frame closes.
class Writer {
public:
    Writer() {
        out_.push_back(static_cast<char>(op::proto));
        out_.push_back(static_cast<char>(kVersion));
    }

    void byte(unsigned char b) {
        open_frame();
        out_.push_back(static_cast<char>(b));
    }
    void bytes(const void* data, std::size_t n) {
        open_frame();
        out_.append(static_cast<const char*>(data), n);
    }
    void le(std::uint64_t v, int n) {
        open_frame();
        put_le(out_, v, n);
    }

    // The end of a complete object: the only place a full frame is closed.
    void boundary() {
        if (frame_start_ && frame_len() >= kFrameTarget) close_frame();
    }

    // A large payload goes outside any frame, together with its opcode.
    void unframed_text(const std::string& text) {
        close_frame();
        out_.push_back(static_cast<char>(op::long_text));
        put_le(out_, text.size(), 4);
        out_.append(text);
    }

    std::string finish() {
        close_frame();
        return std::move(out_);
    }

private:
    std::size_t frame_len() const { return out_.size() - *frame_start_ - kFrameHeader; }

    void open_frame() {
        if (frame_start_) return;
        frame_start_ = out_.size();
        out_.append(kFrameHeader, '\0');
    }

    void close_frame() {
        if (!frame_start_) return;
        const std::size_t start = *frame_start_;
        const std::size_t len = frame_len();
        if (len >= kFrameMin) {
            std::string header;
            header.push_back(static_cast<char>(op::frame));
            put_le(header, len, 8);
            out_.replace(start, kFrameHeader, header);
        } else {
            out_.erase(start, kFrameHeader);
        }
        frame_start_.reset();
    }

    std::string out_;
    std::optional<std::size_t> frame_start_;
};

// Smallest n such that v fits in n bytes of two's complement.
int long_width(std::int64_t v) {
    for (int n = 1; n < 8; ++n) {
        const std::int64_t lim = std::int64_t{1} << (8 * n - 1);
        if (v >= -lim && v < lim) return n;
    }
    return 8;
}

void write_int(Writer& w, std::int64_t v) {
    if (v >= 0 && v <= 0xff) {
        w.byte(op::int1);
        w.le(static_cast<std::uint64_t>(v), 1);
    } else if (v >= 0 && v <= 0xffff) {
        w.byte(op::int2);
        w.le(static_cast<std::uint64_t>(v), 2);
    } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        w.byte(op::int4);
        w.le(static_cast<std::uint64_t>(v), 4);
    } else {
        const int n = long_width(v);
        w.byte(op::long1);
        w.le(static_cast<std::uint64_t>(n), 1);
        w.le(static_cast<std::uint64_t>(v), n);
    }
    w.boundary();
}

void write_text(Writer& w, const std::string& s) {
    if (s.size() >= kFrameTarget) {
        w.unframed_text(s);
    } else if (s.size() <= 0xff) {
        w.byte(op::short_text);
        w.le(s.size(), 1);
        w.bytes(s.data(), s.size());
    } else {
        w.byte(op::long_text);
        w.le(s.size(), 4);
        w.bytes(s.data(), s.size());
    }
    w.byte(op::memoize);
    w.boundary();
}

void write_item(Writer& w, const Item& item) {
    if (const auto* i = std::get_if<std::int64_t>(&item)) {
        write_int(w, *i);
    } else if (const auto* s = std::get_if<std::string>(&item)) {
        write_text(w, *s);
    } else {
        w.byte(op::mark);
        for (std::int64_t v : std::get<Quad>(item)) write_int(w, v);
        w.byte(op::tuple);
        w.byte(op::memoize);
        w.boundary();
    }
}

// ---- reading ----

// What the reader's stack and memo hold. Texts are shared so that a recall
// costs a pointer, not a copy; the list is shared because a recall of it
// refers to the same list, as in the writer's object model.
struct Mark {};
using Text = std::shared_ptr<const std::string>;
using ListRef = std::shared_ptr<Value>;
using Obj = std::variant<Mark, std::int64_t, Text, Quad, ListRef>;

[[noreturn]] void fail(const std::string& what, std::size_t pos) {
    throw DecodeError("stored value unreadable at byte " + std::to_string(pos) + ": " + what);
}

// A stored value holds a dozen objects at most. These bounds leave room for
// far more while keeping a hostile value's bookkeeping to some ten
// kilobytes: each object costs about a hundred bytes of memory, but only one or
// two bytes of input, so without them a value of repeated one-byte opcodes
// would need ninety times its own size. The stack and memo bounds exceed what
// the writer needs for a list of kMaxItems items (the list, a mark and a tuple
// in the making; the list and one entry per item), so that whatever is read
// can be written and read again.
constexpr std::size_t kMaxItems = 64;
constexpr std::size_t kMaxStack = 2 * kMaxItems;
constexpr std::size_t kMaxMemo = 2 * kMaxItems;

class Reader {
public:
    explicit Reader(std::string_view in)
        : in_(in),
          // Recalls may repeat a text; the decoded texts may not grow past a
          // small multiple of the input (what the writer emits holds its texts
          // once), so no input can make us allocate out of proportion to its
          // own size.
          text_budget_(in.size() * 4) {}

    Value run() {
        if (take(1, "header")[0] != static_cast<char>(op::proto)) fail("no header", 0);
        const auto version = static_cast<unsigned char>(take(1, "header")[0]);
        if (version != kVersion) fail("encoding version " + std::to_string(version) + " is not 5", 1);

        for (;;) {
            const std::size_t at = pos_;
            const auto code = static_cast<unsigned char>(take(1, "opcode")[0]);
            switch (code) {
                case op::frame: {
                    const std::uint64_t n = le(8, "frame length");
                    if (n > remaining()) fail("frame length points past the end", at);
                    break;
                }
                case op::empty_list:
                    push(std::make_shared<Value>());
                    break;
                case op::memoize:
                    if (stack_.empty() || std::holds_alternative<Mark>(stack_.back())) fail("nothing to remember", at);
                    if (memo_.size() >= kMaxMemo) fail("more remembered objects than a stored value holds", at);
                    memo_.push_back(stack_.back());
                    break;
                case op::mark:
                    marks_.push_back(stack_.size());
                    push(Mark{});
                    break;
                case op::short_text:
                    push_text(le(1, "text length"), at);
                    break;
                case op::long_text:
                    push_text(le(4, "text length"), at);
                    break;
                case op::int1:
                    push(static_cast<std::int64_t>(le(1, "integer")));
                    break;
                case op::int2:
                    push(static_cast<std::int64_t>(le(2, "integer")));
                    break;
                case op::int4:
                    push(static_cast<std::int64_t>(static_cast<std::int32_t>(le(4, "integer"))));
                    break;
                case op::long1: {
                    const auto n = static_cast<int>(le(1, "integer width"));
                    if (n > 8) fail("integer wider than 64 bits", at);
                    std::uint64_t raw = le(n, "integer");
                    if (n > 0 && n < 8 && (raw >> (8 * n - 1)) & 1) raw |= ~std::uint64_t{0} << (8 * n);  // sign
                    push(static_cast<std::int64_t>(raw));
                    break;
                }
                case op::tuple:
                    make_tuple(at);
                    break;
                case op::append: {
                    if (stack_.size() < 2 || is_mark_at(stack_.size() - 1)) fail("append without an item", at);
                    Obj item = std::move(stack_.back());
                    stack_.pop_back();
                    append_to(list_below(stack_.size(), at), item, at);
                    break;
                }
                case op::appends: {
                    const std::size_t m = pop_mark(at);
                    ListRef list = list_below(m, at);
                    for (std::size_t i = m + 1; i < stack_.size(); ++i) append_to(list, stack_[i], at);
                    stack_.resize(m);
                    break;
                }
                case op::get:
                    recall(le(1, "memo index"), at);
                    break;
                case op::long_get:
                    recall(le(4, "memo index"), at);
                    break;
                case op::stop: {
                    if (stack_.size() != 1 || !marks_.empty() || !std::holds_alternative<ListRef>(stack_.back()))
                        fail("stop before the list is complete", at);
                    if (remaining() != 0) fail("data after the stop", pos_);
                    return std::move(*std::get<ListRef>(stack_.back()));
                }
                default: {
                    static const char hex[] = "0123456789abcdef";
                    fail(std::string("unknown opcode 0x") + hex[code >> 4] + hex[code & 15], at);
                }
            }
        }
    }

private:
    std::size_t remaining() const { return in_.size() - pos_; }

    std::string_view take(std::size_t n, const char* what) {
        if (n > remaining()) fail(std::string("data ends inside ") + what, pos_);
        auto s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }

    std::uint64_t le(int n, const char* what) {
        const auto s = take(static_cast<std::size_t>(n), what);
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        return v;
    }

    void push(Obj o) {
        if (stack_.size() >= kMaxStack) fail("more objects at once than a stored value holds", pos_);
        stack_.push_back(std::move(o));
    }

    bool is_mark_at(std::size_t i) const { return std::holds_alternative<Mark>(stack_[i]); }

    void push_text(std::uint64_t n, std::size_t at) {
        // Checked against what is left before anything is allocated.
        if (n > remaining()) fail("text length points past the end", at);
        const auto s = take(static_cast<std::size_t>(n), "text");
        if (!is_utf8(s)) fail("text is not UTF-8", at);
        push(std::make_shared<const std::string>(s));
    }

    void recall(std::uint64_t index, std::size_t at) {
        if (index >= memo_.size()) fail("memo index " + std::to_string(index) + " was never set", at);
        push(memo_[static_cast<std::size_t>(index)]);
    }

    std::size_t pop_mark(std::size_t at) {
        if (marks_.empty()) fail("no mark", at);
        const std::size_t m = marks_.back();
        marks_.pop_back();
        return m;
    }

    void make_tuple(std::size_t at) {
        const std::size_t m = pop_mark(at);
        if (stack_.size() - m - 1 != 4) fail("only tuples of four integers are stored", at);
        Quad q{};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto* v = std::get_if<std::int64_t>(&stack_[m + 1 + i]);
            if (!v) fail("only tuples of four integers are stored", at);
            q[i] = *v;
        }
        stack_.resize(m);
        push(q);
    }

    // The list that sits just below stack position `end`.
    ListRef list_below(std::size_t end, std::size_t at) {
        if (end == 0 || !std::holds_alternative<ListRef>(stack_[end - 1])) fail("append to something not a list", at);
        return std::get<ListRef>(stack_[end - 1]);
    }

    // Counted over every list, so that many lists cannot each take the bound.
    void append_to(const ListRef& list, const Obj& o, std::size_t at) {
        if (items_ >= kMaxItems) fail("more items than a stored value holds", at);
        ++items_;
        if (const auto* i = std::get_if<std::int64_t>(&o)) {
            list->emplace_back(*i);
        } else if (const auto* q = std::get_if<Quad>(&o)) {
            list->emplace_back(*q);
        } else if (const auto* t = std::get_if<Text>(&o)) {
            if ((*t)->size() > text_budget_) fail("decoded texts exceed a multiple of the value's size", at);
            text_budget_ -= (*t)->size();
            list->emplace_back(**t);
        } else {
            fail("a list inside a list", at);
        }
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<Obj> stack_;
    std::vector<std::size_t> marks_;  // stack positions of the marks
    std::vector<Obj> memo_;
    std::size_t text_budget_;
    std::size_t items_ = 0;  // appended to any list so far
};

}  // namespace

std::string encode_value(const Value& value) {
    Writer w;
    w.byte(op::empty_list);
    w.byte(op::memoize);
    if (value.size() == 1) {
        write_item(w, value.front());
        w.byte(op::append);
    } else if (!value.empty()) {
        w.byte(op::mark);
        for (const Item& item : value) write_item(w, item);
        w.byte(op::appends);
    }
    w.boundary();
    w.byte(op::stop);
    return w.finish();
}

Value decode_value(std::string_view bytes) { return Reader(bytes).run(); }
