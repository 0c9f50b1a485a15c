// Not built yet: placeholder so that the door links.
#include "door/startup.h"

#include <stdexcept>

namespace quill {

void DoorStartup(SessionState& s) {
    (void)s;
    throw std::logic_error("DoorStartup is not built yet");
}

void LoadDoorSetup(SessionState& s) {
    (void)s;
    throw std::logic_error("LoadDoorSetup is not built yet");
}

void SetTimeLimit(SessionState& s, int minutes) {
    (void)s;
    (void)minutes;
    throw std::logic_error("SetTimeLimit is not built yet");
}

void StartupFailure(SessionState& s) {
    (void)s;
    throw std::logic_error("StartupFailure is not built yet");
}

void SplitOpening(SessionState& s) {
    (void)s;
    throw std::logic_error("SplitOpening is not built yet");
}

}  // namespace quill
