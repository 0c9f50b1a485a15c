// The numbered messages of the text library (.SLB): a 28-byte index entry per message
// (position counted from 1, length, 20-byte label) and the texts behind it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/session_state.h"

namespace quill {

constexpr size_t kLibraryEntrySize = 28;

// Renders message `number` at the cursor; clears the screen first when clearFirst.
void ShowMessage(SessionState& s, int number, bool clearFirst);

// The text of a macro field (from "@" to "@" inclusive) filled with its value.
std::string MacroFieldText(const SessionState& s, std::string_view field);

}  // namespace quill
