// Not built yet: placeholder so that the door links.
#include "game/poker_table.h"

#include <stdexcept>

namespace quill {

void PlayTable(SessionState& s) {
    (void)s;
    throw std::logic_error("PlayTable is not built yet");
}

void QuitPrompt(SessionState& s) {
    (void)s;
    throw std::logic_error("QuitPrompt is not built yet");
}

}  // namespace quill
