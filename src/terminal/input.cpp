// Not built yet: placeholder so that the door links.
#include "terminal/input.h"

#include <stdexcept>

namespace quill {

void InputField(SessionState& s, std::string_view text, int row, int col, int fg, int bg, int maxLength, int filter, int echoMode) {
    (void)s;
    (void)text;
    (void)row;
    (void)col;
    (void)fg;
    (void)bg;
    (void)maxLength;
    (void)filter;
    (void)echoMode;
    throw std::logic_error("InputField is not built yet");
}

std::string ReadRemoteByte(SessionState& s) {
    (void)s;
    throw std::logic_error("ReadRemoteByte is not built yet");
}

void FlushInput(SessionState& s) {
    (void)s;
    throw std::logic_error("FlushInput is not built yet");
}

void Pause(SessionState& s, double seconds, bool interruptible) {
    (void)s;
    (void)seconds;
    (void)interruptible;
    throw std::logic_error("Pause is not built yet");
}

std::string ReadLocalKey(SessionState& s) {
    (void)s;
    throw std::logic_error("ReadLocalKey is not built yet");
}

void WaitForInput(SessionState& s, double seconds) {
    (void)s;
    (void)seconds;
    throw std::logic_error("WaitForInput is not built yet");
}

int32_t NowSeconds(SessionState& s) {
    (void)s;
    throw std::logic_error("NowSeconds is not built yet");
}

}  // namespace quill
