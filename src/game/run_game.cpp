// The program's spine: start-up order, the main menu, leaving from it, and the end of play.
#include "game/run_game.h"

#include <cctype>
#include <string>

#include "common/colours.h"
#include "message_numbers.h"
#include "common/errors.h"
#include "common/exit_reason.h"
#include "common/text.h"
#include "door/config.h"
#include "door/startup.h"
#include "game/calendar.h"
#include "game/extra_days.h"
#include "game/poker_table.h"
#include "game/score_card.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "records/bulletins.h"
#include "records/month_maintenance.h"
#include "records/player_file.h"
#include "terminal/error_trap.h"
#include "terminal/help_art.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

// Where the notices after a day's play and the table's clock sit.
constexpr int kNoticeRow = 2;
constexpr int kMissedDaysNoticeColumn = 15;
constexpr int kDaysAheadNoticeColumn = 18;
constexpr ScreenPos kClockUsedAt{11, 15};
constexpr ScreenPos kClockLeftAt{12, 15};

// The calendar that follows clears the screen: a notice before it stands this long, or until a
// key, so that the caller can read it.
constexpr double kNoticeSeconds = 3;

[[noreturn]] void NoticeThenOffer(SessionState& s, const char* notice, int col) {
    PrintAt(s, notice, kNoticeRow, col, kCyan, kBlack, 0);
    Pause(s, kNoticeSeconds, true);
    if (OfferExtraDay(s) == ExtraDayOutcome::PlayDay) PlayTable(s);
    EndOfPlay(s);
}

[[noreturn]] void RunGameBody(SessionState& s) {
    // used row, used column, left row, left column, foreground, background
    s.time.tableClock = {kClockUsedAt.row, kClockUsedAt.col, kClockLeftAt.row, kClockLeftAt.col, kWhite, kBlack};

    DoorStartup(s);
    s.door.doorPhase = 2;
    s.table.atTable = false;

    ReadGameSettings(s);
    s.platform.random.seed(StartupSeed(s.platform.clock.timeOfDay()));

    ShowTitleArt(s);
    RunMonthMaintenance(s);
    FindOrCreatePlayer(s);
    MainMenu(s);
    AfterMainMenu(s);
}

}  // namespace

void AfterMainMenu(SessionState& s) {
    if (s.player.mayPlayToday) PlayTable(s);

    s.table.enteredAfterPlaying = true;
    if (s.player.record.extraDaysToday >= s.door.extraDaysPerDay) ShowEndOfDayNotice(s);
    if (s.player.missedDayCount > 0)
        NoticeThenOffer(s, "You've Played Today, But Have Missed Days Available", kMissedDaysNoticeColumn);
    if (s.player.aheadDayCount > 0 && s.player.todayDay >= s.door.playAheadStartDay)
        NoticeThenOffer(s, "You've Played Today, But Can Play Days Ahead", kDaysAheadNoticeColumn);
    ShowEndOfDayNotice(s);
}

void SaveRecords(SessionState& s) {
    SavePlayer(s);
    WriteBulletins(s);
}

void RunGame(SessionState& s) {
    s.hooks.saveRecords = SaveRecords;
    try {
        RunGameBody(s);
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        // Every failure that reaches the top goes to the one error trap; the caller never sees raw text.
        HandleFailure(s, std::current_exception());
    }
}

void MainMenu(SessionState& s) {
    for (;;) {
        s.screen.pollAfterOutput = true;
        s.screen.abortKeys = "1234A";
        ShowMessage(s, kMsgMainMenu, true);
        s.screen.pollAfterOutput = false;
        // The key that stopped the drawing (or the last one polled) is the first choice.
        std::string key = UpperCase(s.screen.lastInput);
        for (bool redraw = false; !redraw;) {
            if (key == "1") {
                ClearScreen(s);
                return;
            }
            if (key == "2") {
                ShowScoreCard(s, true);
                redraw = true;
            } else if (key == "3") {
                ShowHelp(s, 15);
                redraw = true;
            } else if (key == "4") {
                ConfirmMenuQuit(s);
                redraw = true;
            } else if (key == "A") {
                s.screen.displayMode = s.screen.displayMode == 1 ? 2 : 1;
                redraw = true;
            } else {
                ReadKey(s, kFilterAlnum);
                key = UpperCase(s.screen.lastInput);
            }
        }
    }
}

void ConfirmMenuQuit(SessionState& s) {
    ShowMessage(s, kMsgQuit, false);
    for (;;) {
        ReadKey(s, kFilterAlpha);
        const std::string key = UpperCase(s.screen.lastInput);
        if (key == "Y") {
            ClearScreen(s);
            s.ending.exitReason = kExitQuitBeforePlaying;
            EndSession(s);
        }
        if (key == "N") return;
    }
}

void EndOfPlay(SessionState& s) {
    s.table.atTable = false;
    ShowMessage(s, kMsgScoreOffer, false);
    for (;;) {
        ReadKey(s, kFilterAlnum);
        const std::string key = UpperCase(s.screen.lastInput);
        if (key == "Y") {
            ShowScoreCard(s, false);
            break;
        }
        if (key == "N") break;
    }
    ClearScreen(s);
    s.ending.exitReason = kExitNormal;
    EndSession(s);
}

}  // namespace quill
