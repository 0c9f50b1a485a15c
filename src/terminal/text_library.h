// The numbered messages of the text library (.SLB): a 28-byte index entry per message
// (position counted from 1, length, 20-byte label) and the texts behind it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/session_state.h"

namespace quill {

constexpr size_t kLibraryEntrySize = 28;

// Error numbers of a damaged or incomplete library. Each is raised before anything of the
// message is written, so the error trap reports it on a clean screen.
//   53  the library file is missing (from the file system)
//   62  the index entry or the message text runs past the end of the file
//   63  a message number below 1, or a text position below 1
//    5  a negative text length, an "@" without its closing "@", or an escape code cut short
constexpr int kErrLibraryPastEnd = 62;
constexpr int kErrLibraryBadNumber = 63;
constexpr int kErrLibraryBadText = 5;

// The keywords of a macro field, in the order they are searched for; the first one found in the
// field gives its value.
inline constexpr std::array<std::string_view, 11> kMacroKeywords = {
    "GAMENAME", "VERSION", "COPYRIGHT", "BBSTYPE", "COMMENT", "ADJ", "CONFIGSYSOP", "CONFIGBBS", "BBS", "SYSOP", "FN"};

// Renders message `number` at the cursor; clears the screen first when clearFirst.
void ShowMessage(SessionState& s, int number, bool clearFirst);

// Renders message `number` on the local screen alone, for the sysop's tools that run without a
// caller (the setup program, the player data editor): nothing is sent to the line and no key is
// polled. Colours, position and jump codes and macro fields act as in ShowMessage.
void ShowConsoleMessage(SessionState& s, int number, bool clearFirst);

// The text of a macro field (from "@" to "@" inclusive) filled with its value.
std::string MacroFieldText(const SessionState& s, std::string_view field);

// Reads the text of message `number` from the library (throws RunTimeError as listed above).
std::string ReadLibraryText(SessionState& s, int number);

}  // namespace quill
