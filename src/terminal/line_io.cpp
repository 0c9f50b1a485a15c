#include "terminal/line_io.h"

#include "common/cp437.h"
#include "platform/line.h"

namespace quill {
namespace {

// Bytes a terminal acts on rather than shows; every other byte of the door's output is a glyph of
// code page 437 (the faces and suits of bytes 1 to 6 included).
bool TerminalControl(uint8_t b) {
    switch (b) {
        case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x1B:
            return true;
        default:
            return false;
    }
}

// How many bytes the UTF-8 character that starts with `lead` has; 1 for a byte that starts none.
size_t Utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

}  // namespace

std::string Cp437StreamToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if ((b < 0x80 && b >= 0x20 && b != 0x7F) || TerminalControl(b)) out += ch;
        else AppendUtf8(out, Cp437ToUnicode(b));
    }
    return out;
}

std::string Utf8StreamToCp437(std::string& partial, std::string_view more) {
    std::string text = partial + std::string(more);
    // A character cut at the end waits for the rest of its bytes.
    size_t complete = text.size();
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto b = static_cast<uint8_t>(text[text.size() - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        if (Utf8Length(b) > back) complete = text.size() - back;
        break;
    }
    partial = text.substr(complete);
    return Utf8ToCp437(std::string_view(text).substr(0, complete));
}

void SendText(SessionState& s, std::string_view bytes) {
    if (bytes.empty()) return;
    if (s.door.commandLine.utf8) s.platform.line->send(Cp437StreamToUtf8(bytes));
    else s.platform.line->send(bytes);
}

bool ByteReady(SessionState& s) {
    // The first bytes of a UTF-8 character give nothing yet: read on while more is waiting.
    while (s.platform.lineInput.empty()) {
        const std::string received = s.platform.line->receive();
        if (received.empty()) break;
        s.platform.lineInput =
            s.door.commandLine.utf8 ? Utf8StreamToCp437(s.platform.lineUtf8Partial, received) : received;
    }
    return !s.platform.lineInput.empty();
}

uint8_t ReadByte(SessionState& s) {
    if (!ByteReady(s)) return 0;
    const auto b = static_cast<uint8_t>(s.platform.lineInput.front());
    s.platform.lineInput.erase(0, 1);
    return b;
}

bool CarrierLost(PlatformPart& platform) { return platform.line->hungUp(); }

void ClosePort(SessionState& s) { s.platform.line->close(); }

}  // namespace quill
