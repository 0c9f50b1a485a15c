// Fuzzes the drop file reader: any bytes, read in any of the formats, with or without the alias.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/errors.h"
#include "door/drop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto format = static_cast<quill::DropFileFormat>(data[0] % 7);
    const bool useAlias = (data[0] & 0x80) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const auto lines = quill::SplitDropFileLines(bytes);
        quill::InterpretDropFile(format, lines, useAlias);
    } catch (const quill::RunTimeError&) {
        // Too many lines: the door reports it like any read error.
    }
    return 0;
}
