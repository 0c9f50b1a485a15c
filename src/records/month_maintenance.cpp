// Month maintenance at session start and the all-time champion check.
#include "records/month_maintenance.h"

#include "platform/clock.h"

namespace quill {

// Sets today's day of the month and the day being played. The champion file and the month
// rollover are kept by the standings code, which is not in the door yet.
void RunMonthMaintenance(SessionState& s) {
    s.todayDay = static_cast<int16_t>(s.clock.date().day);
    s.playDay = s.todayDay;
}

// Called after every save of the caller's record. Does nothing until the champion file is kept.
void UpdateAllTimeChampion(SessionState& s) { (void)s; }

}  // namespace quill
