// The drop file the BBS writes before it starts the door: who the caller is, the minutes left,
// ANSI or not, the connection speed and whether the caller sits at the console. Six formats,
// chosen by the configured file name, never by the file's contents.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/session_state.h"

namespace quill {

enum class DropFileFormat { Unknown, CallInfo, SfDoors, DoorSys, ChainTxt, DorInfo, Door32 };

// The reader keeps at most this many lines; a longer file is a read error.
constexpr size_t kDropFileLines = 60;
// Longest line kept; the rest of a longer line is ignored.
constexpr size_t kMaxDropFileLine = 4096;
// "Subscript out of range": the file has more lines than the table holds.
constexpr int kErrTooManyDropFileLines = 9;

// What the lines of a drop file say about the caller, before it goes into the session.
struct DropFileCaller {
    std::string callerName;  // control bytes already blanked; trimmed and upper-cased later
    int minutes = 0;         // 0 to 32767, whatever the file says
    int16_t displayMode = 0;
    bool ripCaller = false;
    bool local = false;
    std::string baudText;  // "Local" for a local session
    std::string speedText; // the speed the file gives, also for a local session
    // DOOR32.SYS only: the line's comm type, its handle and the node number ("" when not given).
    int16_t door32CommType = -1;
    int32_t door32Handle = -1;
    std::string nodeText;
};

// Reads the drop file at dropFilePath (shared in multi-node operation) and fills callerName, the
// time limit, displayMode, ripCaller, localMode and baudText, and for DOOR32.SYS the caller's line
// and the node. startupStage is 4 while the lines are read; a name that matches no format ends
// the start-up at stage 10 once the file has been read.
void ReadDropFile(SessionState& s);

// The format the configured drop file name selects.
DropFileFormat SelectDropFileFormat(const std::string& dropFileName);

// The lines of a drop file. A CR LF pair or a lone LF ends a line, a last line without an end
// still counts, a Ctrl-Z ends the file. Lines are kept as read, cut at kMaxDropFileLine bytes.
// More than kDropFileLines lines throw RunTimeError(kErrTooManyDropFileLines).
std::vector<std::string> SplitDropFileLines(std::string_view bytes);

// What `lines` (line 1 in entry 0) say in `format`; a missing line reads as empty.
DropFileCaller InterpretDropFile(DropFileFormat format, const std::vector<std::string>& lines, bool useAlias);

}  // namespace quill
