// The door's start-up: command line, configuration, time limit, greeting.
#pragma once
#include <cstdint>
#include <string>

#include "common/session_state.h"

namespace quill {

void DoorStartup(SessionState& s);
void LoadDoorSetup(SessionState& s);
void SetTimeLimit(SessionState& s, int minutes);
[[noreturn]] void StartupFailure(SessionState& s);
void SplitOpening(SessionState& s);

// The text-library message that explains a failure at start-up `stage`; 0 when the stage has none.
int StartupStageMessage(int stage);

// One line for standard error on why start-up stopped at the session's stage.
std::string StartupFailureNote(const SessionState& s);

// The activity log's entry line: "IN: " name, HH:MM, MM-DD-YYYY, baud text, "Color" or "Mono".
std::string BuildLogInText(SessionState& s);

}  // namespace quill
