// Fuzzes the terminal key decoder: bytes fed one at a time with a pause (expire) after the byte
// the first input byte points at, keys taken as they come; then the same bytes decoded at once.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal_keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t pauseAfter = data[0];
    quill::KeyDecoder decoder;
    for (size_t i = 1; i < size; ++i) {
        decoder.feed(data[i]);
        if (i == pauseAfter) decoder.expire();
        while (decoder.hasKey()) decoder.takeKey();
    }
    decoder.expire();
    while (decoder.hasKey()) decoder.takeKey();
    quill::KeyDecoder::DecodeAll(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
