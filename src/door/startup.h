// The door's start-up: command line, configuration, time limit, greeting.
#pragma once
#include <cstdint>
#include <string>

#include "common/session_state.h"
#include "terminal/error_trap.h"  // StartupFailure, for the start-up's own failures

namespace quill {

void DoorStartup(SessionState& s);
void LoadDoorSetup(SessionState& s);
void SetTimeLimit(SessionState& s, int minutes);
void SplitOpening(SessionState& s);

// The activity log's entry line: "IN: " name, HH:MM, MM-DD-YYYY, baud text, "Color" or "Mono".
std::string BuildLogInText(SessionState& s);

}  // namespace quill
