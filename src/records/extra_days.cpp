// Not built yet: placeholder so that the door links.
#include "records/extra_days.h"

#include <stdexcept>

namespace quill {

void OfferExtraDay(SessionState& s) {
    (void)s;
    throw std::logic_error("OfferExtraDay is not built yet");
}

}  // namespace quill
