#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/session_state.h"

namespace quill {

// "January".."December"; "" otherwise. 0 is first replaced by the current month.
std::string MonthName(Clock& clock, int16_t& month);
// "1st", "22nd", ...; "" outside 1..31. 0 is first replaced by today's day of the month.
std::string OrdinalText(Clock& clock, int16_t& day);
// "1234567" -> "1,234,567", "-1234" -> "-1,234"; leading spaces dropped.
std::string GroupThousands(std::string_view text);

}  // namespace quill
