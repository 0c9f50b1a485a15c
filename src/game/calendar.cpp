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

std::string Box(std::string_view utf8) { return Utf8ToCp437(utf8); }

void DrawFrame(SessionState& s) {
    PrintAt(s, "Sun   Mon   Tue   Wed   Thu   Fri   Sat", 4, 21, kWhite, kBlack, 0);
    PrintAt(s, Box("╔═════╤═════╤═════╤═════╤═════╤═════╤═════╗"), 5, 19, kGreen, kBlack, 0);
    PrintAt(s, Box("╓───╢     │     │     │     │     │     │     ╟───╖"), 6, 15, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("║   ╟─────┼─────┼─────┼─────┼─────┼─────┼─────╢   ║"), 7, 15, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("║   ║     │     │     │     │     │     │     ║   ║"), 8, 15, kKeepColour, kKeepColour, 0);
    const std::string rule = Box("║   ╟─────┼─────┼─────┼─────┼─────┼─────┼─────╢ ");
    const std::string cells = Box("║   ║     │     │     │     │     │     │     ║ ");
    const std::string border = Box("║");
    const char* const status[6] = {"S ", "T ", "A ", "T ", "U ", "S "};
    for (int row = 9; row <= 14; ++row) {
        PrintAt(s, row % 2 == 1 ? rule : cells, row, 15, kKeepColour, kKeepColour, 0);
        PrintAt(s, status[row - 9], row, 63, kWhite, kKeepColour, 0);
        PrintAt(s, border, row, 65, kGreen, kKeepColour, 0);
    }
    PrintAt(s, Box("║   ╟─────┼─────┴─────┴─────┴─────┴─────┴─────╢   ║"), 15, 15, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("║   ║     │"), 16, 15, kKeepColour, kKeepColour, 0);
    const std::pair<const char*, int> legend[10] = {{" O", 12},       {"=", 15},     {"Playable", 3}, {" X", 12},
                                                    {"=", 15},        {"Played", 3}, {" U", 12},      {"=", 15},
                                                    {"Unplayable", 3}, {"  ║   ║", 2}};
    PrintAt(s, "", 16, 26, kKeepColour, kKeepColour, 0);
    for (const auto& [text, colour] : legend) PrintHere(s, Box(text), colour, kKeepColour);
    PrintAt(s, Box("║   ╟─────┘"), 17, 15, kKeepColour, kKeepColour, 0);
    PrintAt(s, "  ## ", 17, 26, kWhite, kKeepColour, 0);
    PrintHere(s, "Make-Up Days Allowed Per Day  ", kCyan, kKeepColour);
    PrintHere(s, Box("║   ║"), kGreen, kKeepColour);
    PrintAt(s, Box("║   ║                                         ║   ║"), 18, 15, kKeepColour, kKeepColour, 0);
    PrintAt(s, Box("╚═══╩═════════════════════════════════════════╩═══╝"), 19, 15, kKeepColour, kKeepColour, 0);
}

}  // namespace

int daysInMonth(SessionState& s) {
    Date d = s.clock.date();
    return DaysInMonthOf(d.year, d.month);
}

void ShowEndOfDayNotice(SessionState& s) {
    SetColour(s, kClearScreen, kBlack);
    PrintAt(s, "", 1, 1, kKeepColour, kKeepColour, 0);
    ShowMessage(s, kMsgEndOfDay, false);
    if (s.player.extraDaysToday >= s.extraDaysPerDay)
        PrintAt(s, "And Used All Extra Days", 10, 30, kCyan, kBlack, 0);
    else
        PrintAt(s, "And Have No Extra Days To Play", 10, 23, kCyan, kBlack, 0);
    Pause(s, 5, true);
    s.exitReason = 2;
    EndSession(s);
}

void ShowCalendar(SessionState& s, bool playAhead) {
    ShowMessage(s, kMsgCalendar, true);
    s.atTable = false;
    DrawCalendar(s, playAhead);
}

void DrawCalendar(SessionState& s, bool playAhead) {
    const Date today = s.clock.date();
    const int lastDay = DaysInMonthOf(today.year, today.month);
    const int firstColumn = 20 + 6 * WeekdayOfFirst(today.year, today.month);

    DrawFrame(s);

    // The month's name down the left margin, centred on the day rows.
    const std::string name = UpperCase(MonthName(today.month));
    const size_t len = name.size();
    const int top = len <= 3 ? 10 : len <= 5 ? 9 : len <= 8 ? 8 : 7;
    for (size_t i = 0; i < len; ++i)
        PrintAt(s, name.substr(i, 1), top + 1 + static_cast<int>(i), 17, kWhite, kBlack, 0);

    // Extra days allowed per day, two digits over the legend's "##".
    int allowed = s.extraDaysPerDay;
    std::string count = allowed >= 0 && allowed < 10 ? "0" + std::to_string(allowed)
                        : allowed >= 0 && allowed <= 99 ? std::to_string(allowed)
                        : allowed < 0 && allowed > -10 ? std::to_string(allowed)
                                                       : std::string(allowed < 0 ? "-9" : "99");
    PrintAt(s, count, 17, 28, kKeepColour, kKeepColour, 0);

    int row = 6, col = firstColumn;
    for (int d = 1; d <= lastDay; ++d) {
        char mark = s.player.dayMarks[static_cast<size_t>(d - 1)];
        if (!playAhead && d > s.todayDay) mark = 'U';
        if (static_cast<unsigned char>(mark) < 32 || mark == 127) mark = '?';  // no control bytes on the line
        int markColour = mark == 'X' ? 12 : mark == 'U' ? 3 : 14;
        // The sixth week row has a single cell, under Sunday; a day that falls further right
        // there (the 31st of a month starting on a Saturday) takes its weekday's cell in the
        // first week row, which stays empty in such a month.
        int showRow = row == 16 && col > 20 ? 6 : row;
        std::string number = d < 10 ? " " + std::to_string(d) : std::to_string(d);
        PrintAt(s, number, showRow, col, d == s.todayDay ? 7 : 15, kBlack, 0);
        PrintHere(s, std::string(" ") + mark, markColour, kKeepColour);
        col += 6;
        if (col > 56) {
            col = 20;
            row += 2;
        }
    }
}

}  // namespace quill
