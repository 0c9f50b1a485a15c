// The caller's days: the notice when nothing is left to play, and the calendar of the day marks.
#include "game/calendar.h"

#include <algorithm>
#include <string>

#include "common/colours.h"
#include "message_numbers.h"
#include "common/calendar.h"
#include "common/cp437.h"
#include "common/text.h"
#include "platform/clock.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

// Where the calendar's frame, legend and days and the end-of-day notice sit.
constexpr ScreenPos kWeekdayNamesAt{4, 21};
constexpr ScreenPos kFrameTopAt{5, 19};
constexpr int kFrameColumn = 15;  // every frame line below the top starts here
constexpr int kFrameHeadRow = 6;
constexpr int kFirstRuleRow = 7;
constexpr int kFirstCellsRow = 8;
constexpr int kMiddleFirstRow = 9;  // rows 9 to 14: rules on odd rows, cells on even ones
constexpr int kMiddleLastRow = 14;
constexpr int kStatusColumn = 63;  // "STATUS" down the right margin, one letter a row
constexpr int kRightBorderColumn = 65;
constexpr int kLastRuleRow = 15;
constexpr int kLegendRow = 16;
constexpr int kAllowedRow = 17;
constexpr int kLegendColumn = 26;
constexpr int kAllowedCountColumn = 28;  // over the legend's "##"
constexpr int kBlankRow = 18;
constexpr int kFrameBottomRow = 19;
constexpr int kMonthNameColumn = 17;
constexpr int kFirstWeekRow = 6;
constexpr int kSixthWeekRow = 16;
constexpr int kWeekRowStep = 2;
constexpr int kSundayColumn = 20;
constexpr int kSaturdayColumn = 56;
constexpr int kDayStep = 6;
constexpr ScreenPos kHomeAt{1, 1};
constexpr ScreenPos kAllExtraDaysUsedAt{10, 30};
constexpr ScreenPos kNoExtraDaysAt{10, 23};

std::string Box(std::string_view utf8) { return Utf8ToCp437(utf8); }

void DrawFrame(SessionState& s) {
    PrintAt(s, "Sun   Mon   Tue   Wed   Thu   Fri   Sat", kWeekdayNamesAt, kWhite, kBlack, 0);
    PrintAt(s, Box("╔═════╤═════╤═════╤═════╤═════╤═════╤═════╗"), kFrameTopAt, kGreen, kBlack, 0);
    PrintAt(s, Box("╓───╢     │     │     │     │     │     │     ╟───╖"), kFrameHeadRow, kFrameColumn, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("║   ╟─────┼─────┼─────┼─────┼─────┼─────┼─────╢   ║"), kFirstRuleRow, kFrameColumn, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("║   ║     │     │     │     │     │     │     ║   ║"), kFirstCellsRow, kFrameColumn, kKeepColour, kKeepColour, 0);
    const std::string rule = Box("║   ╟─────┼─────┼─────┼─────┼─────┼─────┼─────╢ ");
    const std::string cells = Box("║   ║     │     │     │     │     │     │     ║ ");
    const std::string border = Box("║");
    const char* const status[6] = {"S ", "T ", "A ", "T ", "U ", "S "};
    for (int row = kMiddleFirstRow; row <= kMiddleLastRow; ++row) {
        PrintAt(s, row % 2 == 1 ? rule : cells, row, kFrameColumn, kKeepColour, kKeepColour, 0);
        PrintAt(s, status[row - kMiddleFirstRow], row, kStatusColumn, kWhite, kKeepColour, 0);
        PrintAt(s, border, row, kRightBorderColumn, kGreen, kKeepColour, 0);
    }
    PrintAt(s, Box("║   ╟─────┼─────┴─────┴─────┴─────┴─────┴─────╢   ║"), kLastRuleRow, kFrameColumn, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("║   ║     │"), kLegendRow, kFrameColumn, kKeepColour, kKeepColour, 0);
    const std::pair<const char*, int> legend[10] = {{" O", 12},       {"=", 15},     {"Playable", 3}, {" X", 12},
                                                    {"=", 15},        {"Played", 3}, {" U", 12},      {"=", 15},
                                                    {"Unplayable", 3}, {"  ║   ║", 2}};
    PrintAt(s, "", kLegendRow, kLegendColumn, kKeepColour, kKeepColour, 0);
    for (const auto& [text, colour] : legend) PrintHere(s, Box(text), colour, kKeepColour);
    PrintAt(s, Box("║   ╟─────┘"), kAllowedRow, kFrameColumn, kKeepColour, kKeepColour, 0);
    PrintAt(s, "  ## ", kAllowedRow, kLegendColumn, kWhite, kKeepColour, 0);
    PrintHere(s, "Make-Up Days Allowed Per Day  ", kCyan, kKeepColour);
    PrintHere(s, Box("║   ║"), kGreen, kKeepColour);
    PrintAt(s, Box("║   ║                                         ║   ║"), kBlankRow, kFrameColumn, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("╚═══╩═════════════════════════════════════════╩═══╝"), kFrameBottomRow, kFrameColumn, kKeepColour, kKeepColour, 0);
}

}  // namespace

int daysInMonth(Clock& clock) {
    Date d = clock.date();
    return DaysInMonthOf(d.year, d.month);
}

void ShowEndOfDayNotice(SessionState& s) {
    SetColour(s, kClearScreen, kBlack);
    PrintAt(s, "", kHomeAt, kKeepColour, kKeepColour, 0);
    ShowMessage(s, kMsgEndOfDay, false);
    if (s.player.record.extraDaysToday >= s.door.extraDaysPerDay)
        PrintAt(s, "And Used All Extra Days", kAllExtraDaysUsedAt, kCyan, kBlack, 0);
    else
        PrintAt(s, "And Have No Extra Days To Play", kNoExtraDaysAt, kCyan, kBlack, 0);
    Pause(s, 5, true);
    s.ending.exitReason = 2;
    EndSession(s);
}

void ShowCalendar(SessionState& s, bool playAhead) {
    ShowMessage(s, kMsgCalendar, true);
    s.table.atTable = false;
    DrawCalendar(s, playAhead);
}

void DrawCalendar(SessionState& s, bool playAhead) {
    const Date today = s.platform.clock.date();
    const int lastDay = DaysInMonthOf(today.year, today.month);
    const int firstColumn = kSundayColumn + kDayStep * WeekdayOfFirst(today.year, today.month);

    DrawFrame(s);

    // The month's name down the left margin, centred on the day rows.
    const std::string name = UpperCase(MonthName(today.month));
    const size_t len = name.size();
    const int top = len <= 3 ? 10 : len <= 5 ? 9 : len <= 8 ? 8 : 7;
    for (size_t i = 0; i < len; ++i)
        PrintAt(s, name.substr(i, 1), top + 1 + static_cast<int>(i), kMonthNameColumn, kWhite, kBlack, 0);

    // Extra days allowed per day, two digits over the legend's "##".
    int allowed = s.door.extraDaysPerDay;
    std::string count = allowed >= 0 && allowed < 10 ? "0" + std::to_string(allowed)
                        : allowed >= 0 && allowed <= 99 ? std::to_string(allowed)
                        : allowed < 0 && allowed > -10 ? std::to_string(allowed)
                                                       : std::string(allowed < 0 ? "-9" : "99");
    PrintAt(s, count, kAllowedRow, kAllowedCountColumn, kKeepColour, kKeepColour, 0);

    int row = kFirstWeekRow, col = firstColumn;
    for (int d = 1; d <= lastDay; ++d) {
        char mark = s.player.record.dayMarks[static_cast<size_t>(d - 1)];
        if (!playAhead && d > s.player.todayDay) mark = 'U';
        if (static_cast<unsigned char>(mark) < 32 || mark == 127) mark = '?';  // no control bytes on the line
        int markColour = mark == 'X' ? 12 : mark == 'U' ? 3 : 14;
        // The sixth week row has a single cell, under Sunday; a day that falls further right
        // there (the 31st of a month starting on a Saturday) takes its weekday's cell in the
        // first week row, which stays empty in such a month.
        int showRow = row == kSixthWeekRow && col > kSundayColumn ? kFirstWeekRow : row;
        std::string number = d < 10 ? " " + std::to_string(d) : std::to_string(d);
        PrintAt(s, number, showRow, col, d == s.player.todayDay ? 7 : 15, kBlack, 0);
        PrintHere(s, std::string(" ") + mark, markColour, kKeepColour);
        col += kDayStep;
        if (col > kSaturdayColumn) {
            col = kSundayColumn;
            row += kWeekRowStep;
        }
    }
}

}  // namespace quill
