// The sysop's keys and pauses for the tools that run on the local console alone (the setup
// program and the player data editor): keys come from the local keyboard only, and nothing here
// looks at the caller's line, the time limit, the carrier or the sysop's function keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/session_state.h"

namespace quill {

// Key codes as WaitConsoleKey returns them: a character's code (0-255), or 256 + the scan code of
// an extended key.
constexpr int kExtendedKey = 256;
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyHome = kExtendedKey + 71;
constexpr int kKeyUp = kExtendedKey + 72;
constexpr int kKeyPageUp = kExtendedKey + 73;
constexpr int kKeyLeft = kExtendedKey + 75;
constexpr int kKeyRight = kExtendedKey + 77;
constexpr int kKeyEnd = kExtendedKey + 79;
constexpr int kKeyDown = kExtendedKey + 80;
constexpr int kKeyPageDown = kExtendedKey + 81;
constexpr int kKeyInsert = kExtendedKey + 82;
constexpr int kKeyDelete = kExtendedKey + 83;
constexpr int kKeyCtrlLeft = kExtendedKey + 115;
constexpr int kKeyCtrlRight = kExtendedKey + 116;
constexpr int kKeyCtrlEnd = kExtendedKey + 117;

// The code of one key as the keyboard gives it ("a", or "\0" + scan code); -1 for "".
int ConsoleKeyCode(const std::string& key);

// Waits for one key of the local keyboard and returns its code. The wait uses no CPU. A hang-up or
// termination signal, or a sysop's terminal that has gone, ends the program (exit status 1)
// without anything more being written.
int WaitConsoleKey(SessionState& s);

// Drops the keys already waiting, so that a question is answered only by a key pressed after it
// was shown.
void FlushConsoleKeys(Keyboard& keyboard);

// Waits `seconds`; with `interruptible` a key (taken and dropped) ends the wait early.
void ConsolePause(SessionState& s, double seconds, bool interruptible);

// Writes `text` at row, col in `attribute`, every byte as its glyph (control bytes included), cut
// at the right edge of the screen. The cursor is left where it was.
void PutConsoleText(Console& console, int row, int col, std::string_view text, uint8_t attribute);

// Blanks `width` columns of rows top to bottom from `col` in `attribute`.
void BlankConsoleArea(SessionState& s, int top, int bottom, int col, int width, uint8_t attribute);

// Ends the tool and the program: the screen is painted once more and `code` returned to the shell
// (with `note` on standard error when code is not 0).
[[noreturn]] void EndConsoleTool(SessionState& s, int code, const std::string& note = {});

}  // namespace quill
