// Not built yet: placeholder so that the door links.
#include "records/player_file.h"

#include <stdexcept>

namespace quill {

void FindOrCreatePlayer(SessionState& s) {
    (void)s;
    throw std::logic_error("FindOrCreatePlayer is not built yet");
}

void SavePlayer(SessionState& s) {
    (void)s;
    throw std::logic_error("SavePlayer is not built yet");
}

}  // namespace quill
