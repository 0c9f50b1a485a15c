// The configuration file (base name + ".CFG"): 14 text lines.
#pragma once
#include <string>
#include <vector>

#include "common/session_state.h"

namespace quill {

// Reads lines 1 to 11 and derives DoorConfig, multiNode, dropFilePath, nodeText, portText, irqText.
void ReadDoorConfig(SessionState& s);

// Reads lines 12 to 14 (second reading, shared in multi-node operation) into handsPerDay,
// extraDaysPerDay and playAheadStartDay with their range rules.
void ReadGameSettings(SessionState& s);

// The first `count` lines of a text (CR LF or LF line ends); throws RunTimeError(62) when the text
// has fewer lines.
std::vector<std::string> SplitConfigLines(const std::string& text, size_t count);

}  // namespace quill
