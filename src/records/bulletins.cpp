// Not built yet: placeholder so that the door links.
#include "records/bulletins.h"

#include <stdexcept>

namespace quill {

void WriteBulletins(SessionState& s) {
    (void)s;
    throw std::logic_error("WriteBulletins is not built yet");
}

}  // namespace quill
