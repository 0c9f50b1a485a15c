// Not built yet: placeholder so that the door links.
#include "terminal/status.h"

#include <stdexcept>

namespace quill {

void DrawStatusLines(SessionState& s) {
    (void)s;
    throw std::logic_error("DrawStatusLines is not built yet");
}

void UpdateTimeLeft(SessionState& s, bool force, bool noWarning) {
    (void)s;
    (void)force;
    (void)noWarning;
    throw std::logic_error("UpdateTimeLeft is not built yet");
}

void AddMinute(SessionState& s) {
    (void)s;
    throw std::logic_error("AddMinute is not built yet");
}

void RemoveMinute(SessionState& s) {
    (void)s;
    throw std::logic_error("RemoveMinute is not built yet");
}

void ShowTimeWarning(SessionState& s) {
    (void)s;
    throw std::logic_error("ShowTimeWarning is not built yet");
}

void ToggleKeyboardIndicator(SessionState& s) {
    (void)s;
    throw std::logic_error("ToggleKeyboardIndicator is not built yet");
}

void ForceBackToBBS(SessionState& s) {
    (void)s;
    throw std::logic_error("ForceBackToBBS is not built yet");
}

}  // namespace quill
