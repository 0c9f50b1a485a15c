#include "records/month_maintenance.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace quill {
namespace {

TEST(MonthMaintenance, TakesTodayFromTheClock) {
    testing::TestSession t;
    struct Case {
        int year, month, day;
        double seconds;
        int16_t today;
    };
    const Case cases[] = {{2026, 3, 1, 0.0, 1}, {2026, 1, 31, 86399.5, 31}, {2024, 2, 29, 43200.0, 29},
                          {2026, 12, 31, 86400.0 + 5, 1}};  // a session started just after midnight
    for (const auto& c : cases) {
        t.clock.set(c.year, c.month, c.day, c.seconds);
        t.s.playDay = 17;  // left over from an extra day
        RunMonthMaintenance(t.s);
        EXPECT_EQ(t.s.todayDay, c.today);
        EXPECT_EQ(t.s.playDay, c.today);
    }
}

}  // namespace
}  // namespace quill
