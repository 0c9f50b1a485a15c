// The player data editor: the sysop browses the player file's names on the local console and
// changes a record field by field. It neither adds nor removes records, and nothing of it reaches
// a caller's line.
//
// Several nodes may play while the sysop edits: the file is opened for each read or write only,
// and a record is written back only when it still holds what the editor loaded (checked under an
// exclusive lock in multi-node operation), so a record a running node saved meanwhile is never
// overwritten.
#pragma once
#include "common/session_state.h"

namespace quill {

// Runs the editor on the sysop's terminal and ends the program. Without a sysop's terminal it ends
// at once with a note on standard error.
[[noreturn]] void RunPlayerEditor(SessionState& s);

// The editor itself; ends the program. RunPlayerEditor calls it once it knows the sysop is there.
[[noreturn]] void PlayerEditor(SessionState& s);

}  // namespace quill
