// Not built yet: placeholder so that the door links.
#include "door/config.h"

#include <stdexcept>

namespace quill {

void ReadDoorConfig(SessionState& s) {
    (void)s;
    throw std::logic_error("ReadDoorConfig is not built yet");
}

void ReadGameSettings(SessionState& s) {
    (void)s;
    throw std::logic_error("ReadGameSettings is not built yet");
}

std::vector<std::string> SplitConfigLines(const std::string& text, size_t count) {
    (void)text;
    (void)count;
    throw std::logic_error("SplitConfigLines is not built yet");
}

}  // namespace quill
