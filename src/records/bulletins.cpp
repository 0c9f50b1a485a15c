// The ANSI and ASCII bulletins.
#include "records/bulletins.h"

namespace quill {

// Writes nothing yet: the standings code that fills the bulletins is not in the door yet, and an
// old bulletin is better left standing than replaced by an empty one.
void WriteBulletins(SessionState& s) { (void)s; }

}  // namespace quill
