// Output mirrored on the local console and the caller's terminal (ANSI).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen_pos.h"
#include "common/session_state.h"

namespace quill {

void SetColour(SessionState& s, int fg, int bg);
void PrintAt(SessionState& s, std::string_view text, int row, int col, int fg, int bg, int lineEnd);
inline void PrintAt(SessionState& s, std::string_view text, ScreenPos at, int fg, int bg, int lineEnd) {
    PrintAt(s, text, at.row, at.col, fg, bg, lineEnd);
}
// Clears the screen on both sides and homes the cursor (grey on black).
void ClearScreen(SessionState& s);
inline void PrintHere(SessionState& s, std::string_view text, int fg, int bg) { PrintAt(s, text, -1, -1, fg, bg, 0); }
void ClearToLineEnd(SessionState& s, int fromRow, int col, int toRow);

struct ScreenCell {
    int ch = ' ';
    int attr = 7;
    int fg = 7;
    int bg = 0;
};
ScreenCell ReadScreenCell(Console& console, int row, int col);

// Ends the session (reason 8) when the caller has dropped carrier.
void CheckCarrier(SessionState& s);

// Sends bytes to the caller unless the session is local (no carrier check).
void SendToCaller(SessionState& s, std::string_view bytes);

// Paints the local console on the sysop's terminal and the attached monitors (what changed since
// the last call).
void Present(PlatformPart& platform);

// ESC [ row ; col H
std::string CursorSequence(int row, int col);

}  // namespace quill
