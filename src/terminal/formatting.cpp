// Not built yet: placeholder so that the door links.
#include "terminal/formatting.h"

#include <stdexcept>

namespace quill {

std::string MonthName(SessionState& s, int16_t& month) {
    (void)s;
    (void)month;
    throw std::logic_error("MonthName is not built yet");
}

std::string OrdinalText(SessionState& s, int16_t& day) {
    (void)s;
    (void)day;
    throw std::logic_error("OrdinalText is not built yet");
}

std::string GroupThousands(std::string_view text) {
    (void)text;
    throw std::logic_error("GroupThousands is not built yet");
}

}  // namespace quill
