// Not built yet: placeholder so that the door links.
#include "terminal/chat.h"

#include <stdexcept>

namespace quill {

void SysopChat(SessionState& s) {
    (void)s;
    throw std::logic_error("SysopChat is not built yet");
}

}  // namespace quill
