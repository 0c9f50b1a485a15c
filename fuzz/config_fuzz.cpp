// Fuzzes the configuration reader: any bytes split into 11 to 14 lines and parsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "door/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t count = 11 + data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const auto lines = quill::SplitConfigLines(text, count);
        const quill::DoorConfig config = quill::ParseConfig(lines);
        quill::FormatConfig(config);
    } catch (const quill::RunTimeError&) {
        // Fewer lines than asked for.
    }
    return 0;
}
