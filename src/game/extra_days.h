/*
 * Declares the extra-day offer made after the day's hands run out.
 */
#pragma once
#include "common/session_state.h"

namespace quill {

[[noreturn]] void OfferExtraDay(SessionState& s);

}  // namespace quill
