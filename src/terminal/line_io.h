// The door's serial-port operations over the session's line: sending, polling and reading the
// caller's bytes, watching the carrier and closing the line at the end.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/session_state.h"

namespace quill {

// Sends every byte to the caller; nothing once the caller is gone.
void SendText(SessionState& s, std::string_view bytes);
// True when a byte from the caller waits.
bool ByteReady(SessionState& s);
// The oldest byte from the caller; 0 when none waits. Called only after ByteReady.
uint8_t ReadByte(SessionState& s);
// True once the caller is gone; false when no line was opened.
bool CarrierLost(SessionState& s);
// Gives the line back; the session's line is the one handed in afterwards.
void ClosePort(SessionState& s);

}  // namespace quill
