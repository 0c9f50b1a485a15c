// Not built yet: placeholder so that the door links.
#include "terminal/error_trap.h"

#include <stdexcept>

namespace quill {

std::string ErrorText(int errorNumber) {
    (void)errorNumber;
    throw std::logic_error("ErrorText is not built yet");
}

void ReportRunTimeError(SessionState& s, int errorNumber) {
    (void)s;
    (void)errorNumber;
    throw std::logic_error("ReportRunTimeError is not built yet");
}

void ErrorTrap(SessionState& s, int errorNumber) {
    (void)s;
    (void)errorNumber;
    throw std::logic_error("ErrorTrap is not built yet");
}

void ShareRetryWait(SessionState& s) {
    (void)s;
    throw std::logic_error("ShareRetryWait is not built yet");
}

}  // namespace quill
