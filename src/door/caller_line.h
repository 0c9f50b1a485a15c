// Opening the caller's line at start-up: which line the BBS handed over (the command line, the
// drop file and the configuration decide), the stand-in for the FOSSIL driver's answer, and the
// drop file's place on disk.
#pragma once
#include <optional>
#include <string>

#include "common/session_state.h"
#include "platform/line.h"

namespace quill {

// The line to open for a remote session, in this order: the FOSSIL word (standard input and
// output), SOCKET=, CONNECT=, a DOOR32.SYS socket, the configured serial port. Empty when the
// configured port number is 0 (or not a number): nothing is opened and nothing reaches the caller.
std::optional<LineRequest> ChooseLine(const DoorPart& door);

// Opens the caller's line through the session's factory and sets `portOpen`. With the FOSSIL word
// a line on standard input/output that is not there ends the program through the error trap
// ("Fossil Error #-1"); any other line that will not open raises its RunTimeError.
void OpenCallerLine(SessionState& s);

// The drop file's path: a path from the command line wins over configuration lines 5 and 6 (a
// folder gets the configured name); the name is then found whatever its case on disk.
std::string ResolveDropFilePath(const DoorPart& door);

}  // namespace quill
