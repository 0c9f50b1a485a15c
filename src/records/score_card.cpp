// Not built yet: placeholder so that the door links.
#include "records/score_card.h"

#include <stdexcept>

namespace quill {

void ShowScoreCard(SessionState& s, bool saveFirst) {
    (void)s;
    (void)saveFirst;
    throw std::logic_error("ShowScoreCard is not built yet");
}

}  // namespace quill
