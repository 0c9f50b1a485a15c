// Not built yet: placeholder so that the door links.
#include "terminal/text_library.h"

#include <stdexcept>

namespace quill {

void ShowMessage(SessionState& s, int number, bool clearFirst) {
    (void)s;
    (void)number;
    (void)clearFirst;
    throw std::logic_error("ShowMessage is not built yet");
}

std::string MacroFieldText(const SessionState& s, std::string_view field) {
    (void)s;
    (void)field;
    throw std::logic_error("MacroFieldText is not built yet");
}

}  // namespace quill
