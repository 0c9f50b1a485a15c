// The door's start-up: command line, configuration, time limit, greeting.
#pragma once
#include <cstdint>

#include "common/session_state.h"

namespace quill {

void DoorStartup(SessionState& s);
void LoadDoorSetup(SessionState& s);
void SetTimeLimit(SessionState& s, int minutes);
[[noreturn]] void StartupFailure(SessionState& s);
void SplitOpening(SessionState& s);

}  // namespace quill
