// Fuzzes the local console's ANSI interpreter: bytes in two writes (so a sequence may be split)
// inside a text window the first two bytes choose, then the same bytes as plain console output.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    quill::Console console;
    console.setWindow(data[0] % 27, data[1] % 27);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    const size_t cut = data[2] < bytes.size() ? data[2] : bytes.size();
    console.writeAnsi(bytes.substr(0, cut));
    console.writeAnsi(bytes.substr(cut));
    console.write(bytes);
    // The cursor stays on the screen whatever it is sent.
    if (console.cursorRow() < 1 || console.cursorRow() > 25 || console.cursorCol() < 1 || console.cursorCol() > 80)
        __builtin_trap();
    console.cell(console.cursorRow(), console.cursorCol());
    return 0;
}
