// The month's score card.
#include "records/score_card.h"

#include "records/player_file.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace quill {

// For now a one-line notice: the ranked list comes with the standings code.
void ShowScoreCard(SessionState& s, bool saveFirst) {
    if (saveFirst) SavePlayer(s);
    SetColour(s, 16, 0);
    PrintAt(s, "The score card is not available yet. Press any key to continue...", 1, 8, 15, 0, 0);
    ReadKey(s, kFilterAny);
}

}  // namespace quill
