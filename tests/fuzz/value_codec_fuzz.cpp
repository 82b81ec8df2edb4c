// The value decoder on arbitrary bytes. Every input either decodes or is
// refused with DecodeError; while reading, the decoder never holds more memory
// than a small multiple of the input; and whatever decodes is written again
// and reads back as the same value, in the same bytes. The fast reader of
// task records accepts only what the decoder reads as the same six texts.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/task_record.h"
#include "store/value.h"
#include "store/value_codec.h"

namespace {

// Bytes held by the program, counted from the sanitizer's allocation hooks
// while `counting` is set. Fuzzing runs on one thread.
bool counting = false;
std::size_t live = 0;
std::size_t peak = 0;

void on_malloc(const volatile void*, std::size_t size) {
    if (!counting) return;
    live += size;
    if (live > peak) peak = live;
}

void on_free(const volatile void* p) {
    if (!counting || !p) return;
    const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
    live = size > live ? 0 : live - size;
}

// What reading a value of n bytes may hold at its peak: texts copied into the
// value and recalled a few times over, plus a fixed allowance for the
// bookkeeping of a few hundred objects.
std::size_t memory_bound(std::size_t n) { return 6 * n + 64 * 1024; }

[[noreturn]] void fault(const char* what, std::size_t size) {
    std::fprintf(stderr, "value_codec_fuzz: %s (input of %zu bytes)\n", what, size);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Value value;
    bool decoded = false;
    live = 0;
    peak = 0;
    counting = true;
    try {
        value = decode_value(bytes);
        decoded = true;
    } catch (const DecodeError&) {
    }
    counting = false;
    if (peak > memory_bound(size)) {
        std::fprintf(stderr, "peak %zu bytes, bound %zu\n", peak, memory_bound(size));
        fault("decoding held more memory than the bound", size);
    }
    if (const auto fast = plain_record_fields(bytes)) {
        if (!decoded) fault("the fast record reader accepts what the decoder refuses", size);
        bool same = value.size() == fast->size();
        for (std::size_t i = 0; same && i < fast->size(); ++i) {
            const auto* text = std::get_if<std::string>(&value[i]);
            same = text && *text == (*fast)[i];
        }
        if (!same) fault("the fast record reader reads other texts than the decoder", size);
    }
    if (!decoded) return 0;

    const std::string again = encode_value(value);
    Value reread;
    try {
        reread = decode_value(again);
    } catch (const DecodeError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fault("a decoded value, written again, does not read back", size);
    }
    if (reread != value) fault("a decoded value, written again, reads back different", size);
    if (encode_value(reread) != again) fault("writing the same value twice gives different bytes", size);
    return 0;
}
