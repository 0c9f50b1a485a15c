// Not built yet: placeholder so that the door links.
#include "terminal/session_end.h"

#include <stdexcept>

namespace quill {

void EndSession(SessionState& s) {
    (void)s;
    throw std::logic_error("EndSession is not built yet");
}

void WriteActivityLog(SessionState& s, int reason) {
    (void)s;
    (void)reason;
    throw std::logic_error("WriteActivityLog is not built yet");
}

void ExitProgram(SessionState& s) {
    (void)s;
    throw std::logic_error("ExitProgram is not built yet");
}

}  // namespace quill
