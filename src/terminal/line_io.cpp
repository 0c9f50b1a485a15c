#include "terminal/line_io.h"

#include "platform/line.h"

namespace quill {

void SendText(SessionState& s, std::string_view bytes) {
    if (!bytes.empty()) s.line->send(bytes);
}

bool ByteReady(SessionState& s) {
    if (s.lineInput.empty()) s.lineInput = s.line->receive();
    return !s.lineInput.empty();
}

uint8_t ReadByte(SessionState& s) {
    if (!ByteReady(s)) return 0;
    const auto b = static_cast<uint8_t>(s.lineInput.front());
    s.lineInput.erase(0, 1);
    return b;
}

bool CarrierLost(SessionState& s) { return s.line->hungUp(); }

void ClosePort(SessionState& s) { s.line->close(); }

}  // namespace quill
