// The configuration file (base name + ".CFG"): 14 text lines.
#pragma once
#include <string>
#include <vector>

#include "common/session_state.h"
#include "common/text.h"

namespace quill {

// Reads lines 1 to 11 and derives DoorConfig, multiNode, dropFilePath and nodeText. A "%" without
// its partner in multi-node operation ends the start-up (StartupFailure at the current stage).
void ReadDoorConfig(SessionState& s);

// Reads lines 12 to 14 (second reading, shared in multi-node operation) into handsPerDay,
// extraDaysPerDay and playAheadStartDay with their range rules.
void ReadGameSettings(SessionState& s);

// The first `count` lines of a text (CR LF or LF line ends); throws RunTimeError(62) when the text
// has fewer lines.
std::vector<std::string> SplitConfigLines(const std::string& text, size_t count);

// --- helpers of the readers ---------------------------------------------------------------

// Longest line kept; the rest of a longer line is ignored.
constexpr size_t kMaxConfigLine = 4096;

// The configuration's values from its lines as read: lines 1 to 11 trimmed (line 2 upper-cased,
// line 11 cut to 50 characters), lines 12 to 14 as they stand when present.
DoorConfig ParseConfig(const std::vector<std::string>& lines);

// The 14 lines of the configuration file, each ended by CR LF, in their order.
std::string FormatConfig(const DoorConfig& config);

// Lines 1 to 11 as read (untrimmed) into the session: DoorConfig, multiNode, dropFilePath,
// nodeText. Returns false when a "%" has no partner (multi-node operation only).
bool DeriveDoorConfig(DoorPart& door, const std::vector<std::string>& lines);

// The first "%NAME%" of `value` when there is one. Returns false for a "%" without its partner.
// When NAME is set in the environment to a value that is not blank, `value` becomes that value
// (wholeValue) or has the "%NAME%" replaced by it, and `found` receives it; otherwise nothing
// changes and `found` is left empty.
bool SubstituteEnvironment(std::string& value, bool wholeValue, std::string& found);

// Splits commPort at its first "/" into portText and irqText.
void SplitCommPort(DoorPart& door);

// Lines 12 to 14 into handsPerDay (1-99, else 99), extraDaysPerDay (as read) and
// playAheadStartDay (1-31, else 31).
void DeriveGameSettings(DoorPart& door, const std::string& line12, const std::string& line13,
                        const std::string& line14);


}  // namespace quill
