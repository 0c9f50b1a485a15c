// The offer of a make-up or play-ahead day once the day's hands are used.
#include "records/extra_days.h"

#include "game/run_game.h"
#include "records/player_file.h"

namespace quill {

// Saves the caller's record and ends the day's play. Taking a make-up or play-ahead day is not
// offered yet.
void OfferExtraDay(SessionState& s) {
    SavePlayer(s);
    EndOfPlay(s);
}

}  // namespace quill
