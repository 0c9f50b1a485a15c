// The door's serial-port operations over the session's line: sending, polling and reading the
// caller's bytes, watching the carrier and closing the line at the end.
#pragma once
#include <cstdint>
#include <string>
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
bool CarrierLost(PlatformPart& platform);
// Gives the line back; the session's line is the one handed in afterwards.
void ClosePort(SessionState& s);

// For a caller whose terminal speaks UTF-8 (the UTF8 word): the door's CP437 output with every
// glyph as UTF-8 (control bytes and escape sequences as they are), and the caller's UTF-8 input
// as CP437 bytes, a character cut between two reads kept in `partial` until its rest arrives.
std::string Cp437StreamToUtf8(std::string_view bytes);
std::string Utf8StreamToCp437(std::string& partial, std::string_view more);

}  // namespace quill
