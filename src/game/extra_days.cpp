// The offer of a make-up or play-ahead day once the day's hands are used.
#include "game/extra_days.h"

#include <cctype>
#include <string>

#include "common/colours.h"
#include "message_numbers.h"
#include "common/exit_reason.h"
#include "common/text.h"
#include "common/number.h"
#include "game/calendar.h"
#include "records/player_file.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

// Where the questions sit: on the calendar's blank line, under the days.
constexpr ScreenPos kMakeUpQuestionAt{18, 24};
constexpr ScreenPos kAheadQuestionAt{18, 26};
constexpr ScreenPos kQuestionLineAt{18, 20};  // 40 columns wide
constexpr ScreenPos kDayKindAt{18, 22};
constexpr ScreenPos kDayNumberPromptAt{18, 40};
constexpr ScreenPos kDayNumberAt{18, 58};

// Asks whether the caller wants an extra day; true for "Y", false for "N". Other keys are ignored.
bool AskForExtraDay(SessionState& s, bool makeUp) {
    if (makeUp)
        PrintAt(s, "Make-Up Missed Days?", kMakeUpQuestionAt, kLightRed, kBlack, 0);
    else
        PrintAt(s, "Play Days Ahead?", kAheadQuestionAt, kLightRed, kBlack, 0);
    PrintHere(s, " [", kWhite, kKeepColour);
    PrintHere(s, "Y", kLightRed, kKeepColour);
    PrintHere(s, "]es / [", kWhite, kKeepColour);
    PrintHere(s, "N", kLightRed, kKeepColour);
    PrintHere(s, "]o", kWhite, kKeepColour);
    for (;;) {
        ReadKey(s, kFilterAny);
        const std::string& key = s.screen.lastInput;
        if (key.size() != 1) continue;
        const char k = UpperCase(key)[0];
        if (k == 'Y') return true;
        if (k == 'N') return false;
    }
}

// True when day d may be taken: within the allowed range and still open.
bool DayMayBeTaken(const PlayerPart& player, int d, int highest) {
    if (d < 1 || d > highest) return false;
    const auto index = static_cast<size_t>(d - 1);
    return index < player.record.dayMarks.size() && player.record.dayMarks[index] == 'O';
}

void TakeDay(SessionState& s, int d) {
    PlayerRecord& p = s.player.record;
    p.dayMarks[static_cast<size_t>(d - 1)] = 'X';
    s.player.playDay = static_cast<int16_t>(d);
    if (d < s.player.todayDay)
        --s.player.missedDayCount;
    else
        --s.player.aheadDayCount;
    ++p.extraDaysToday;
    CountDayPlayed(p);
    p.handsPlayed = 0;
    p.handsLeft = s.door.handsPerDay;
    SavePlayer(s);
    ShowMessage(s, kMsgTable, true);
    s.table.templateShown = true;
}

}  // namespace

ExtraDayOutcome OfferExtraDay(SessionState& s) {
    SavePlayer(s);

    // A count that is not above 0 means none left (a hand-edited record could push one below 0).
    const bool missedLeft = s.player.missedDayCount > 0;
    const bool aheadOpen = s.player.aheadDayCount > 0 && s.player.todayDay >= s.door.playAheadStartDay;
    if (!missedLeft && !aheadOpen) return ExtraDayOutcome::EndOfPlay;
    if (s.player.record.extraDaysToday >= s.door.extraDaysPerDay) return ExtraDayOutcome::EndOfPlay;

    // Missed days are always made up before any day ahead is offered.
    const bool makeUp = missedLeft;
    ShowCalendar(s, !makeUp);
    if (!AskForExtraDay(s, makeUp)) {
        if (s.table.enteredAfterPlaying) {
            s.ending.exitReason = kExitAlreadyPlayed;
            EndSession(s);
        }
        return ExtraDayOutcome::EndOfPlay;
    }

    PrintAt(s, std::string(40, ' '), kQuestionLineAt, kKeepColour, kBlack, 0);
    PrintAt(s, makeUp ? "Make-Up Day. " : "Play Ahead Day.", kDayKindAt, kLightRed, kBlack, 0);
    PrintAt(s, "Enter Day Number:", kDayNumberPromptAt, kLightRed, kKeepColour, 0);

    const int highest = makeUp ? s.player.todayDay : daysInMonth(s.platform.clock);
    for (;;) {
        InputField(s, "", kDayNumberAt.row, kDayNumberAt.col, 15, 0, 2, kFilterDigits, 1);
        const int d = ReadNumber(s.screen.lastInput);
        if (d < 1) return ExtraDayOutcome::EndOfPlay;
        if (DayMayBeTaken(s.player, d, highest)) {
            TakeDay(s, d);
            return ExtraDayOutcome::PlayDay;
        }
        PrintAt(s, "  ", kDayNumberAt, kKeepColour, kBlack, 0);
    }
}

}  // namespace quill
