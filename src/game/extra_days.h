#pragma once
#include "common/session_state.h"

namespace quill {

// What the caller chose at the extra-day offer.
enum class ExtraDayOutcome {
    PlayDay,    // a day was taken: its hands are ready at the table (playDay, the template shown)
    EndOfPlay,  // nothing (more) to take, or the caller declined
};

// Offers a make-up or play-ahead day when one may be taken. A caller who came to the table
// with the day already played and declines is sent back to the BBS (the session ends here).
ExtraDayOutcome OfferExtraDay(SessionState& s);

}  // namespace quill
