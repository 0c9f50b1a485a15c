// Not built yet: placeholder so that the door links.
#include "records/month_maintenance.h"

#include <stdexcept>

namespace quill {

void RunMonthMaintenance(SessionState& s) {
    (void)s;
    throw std::logic_error("RunMonthMaintenance is not built yet");
}

void UpdateAllTimeChampion(SessionState& s) {
    (void)s;
    throw std::logic_error("UpdateAllTimeChampion is not built yet");
}

}  // namespace quill
