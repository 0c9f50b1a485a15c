/*
 * Tests how a session ends, driving the real end-of-session code against the fake console, line,
 * clock and game directory from testing/fakes.h. Each case either checks the screen and the log
 * text directly, or runs EndSession or ExitProgram under runToExit, which returns the exit status
 * that ProgramExit carries. Player-file helpers put one record on disk and give the in-memory copy
 * different values. Reading the file back then shows whether the save hook ran. The activity-log
 * cases check which settings write a log, the multi-node share retry and the HH:MM formatting.
 */
#include "terminal/session_end.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "terminal/output.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;
using testing::ReleasingClock;

// The same 58-character separator that WriteActivityLog puts before each entry.
const std::string kRule(58, '=');

// Builds the three CRLF-ended lines of one log entry, so tests can compare the whole file byte for
// byte.
std::string Entry(const std::string& in, const std::string& out) { return kRule + "\r\n" + in + "\r\n" + out + "\r\n"; }

// A player file holding one record, the caller's, as it was before the session.
PlayerRecord StoredPlayer() {
    PlayerRecord p;
    // The name field is padded with 20 spaces so the record matches the one the encoder would
    // write.
    p.name = "JOHN SMITH" + std::string(20, ' ');
    p.monthlyScore = Currency::fromWhole(500);
    p.handsLeft = 40;
    return p;
}

void WritePlayerFile(TestSession& t) {
    auto bytes = StoredPlayer().encode();
    t.dir.write("QUILL-DR.DAT", std::string(bytes.begin(), bytes.end()));
    t.s.player.record = StoredPlayer();
    // On disk the score is 500; in memory it is 777. A later read of 777 proves the save hook
    // wrote the record, and 500 proves it did not.
    t.s.player.record.monthlyScore = Currency::fromWhole(777);  // changed in play, not yet saved
    t.s.player.record.handsLeft = 12;
    t.s.player.recordNumber = 1;
}

PlayerRecord ReadStoredPlayer(TestSession& t) {
    std::string bytes = t.dir.read("QUILL-DR.DAT");
    EXPECT_EQ(bytes.size(), PlayerRecord::kSize);
    // A short file yields a default record, so the comparison fails instead of decoding past the
    // end of the buffer.
    if (bytes.size() < PlayerRecord::kSize) return {};
    return PlayerRecord::decode(reinterpret_cast<const uint8_t*>(bytes.data()));
}

// Clears the hang-up request however the test ends.
struct HangupGuard {
    // Runs even when an assertion fails, so a hang-up request cannot leak into later tests.
    ~HangupGuard() { RequestHangupForTest(false); }
};

TEST(ActivityLog, WrittenOnlyWhenTheSettingSaysLog) {
    struct Case {
        const char* keepLog;
        bool written;
    };
    // The setting is upper-cased before the comparison, so any case of "LOG" writes. "LOGS",
    // "NOLOG" and an empty value do not, because the match must be exact.
    for (const Case& c : {Case{"LOG", true}, Case{"log", true}, Case{"Log", true}, Case{"NOLOG", false},
                          Case{"", false}, Case{"LOGS", false}}) {
        SCOPED_TRACE(c.keepLog);
        TestSession t;
        t.s.door.config.keepLog = c.keepLog;
        t.s.door.logInText = "IN: JOHN SMITH 21:15 03-05-1994 Local Color";
        // 21:47:59.9 prints as "OUT: 21:47": ClockText floors the value and drops the seconds.
        t.clock.set(1994, 3, 5, 21 * 3600 + 47 * 60 + 59.9);
        WriteActivityLog(t.s, kExitNormal);
        if (c.written) {
            EXPECT_EQ(t.dir.read("QUILL-DR.LOG"),
                      Entry("IN: JOHN SMITH 21:15 03-05-1994 Local Color", "OUT: 21:47 Normal Exit"));
        } else {
            EXPECT_FALSE(t.dir.exists("QUILL-DR.LOG"));
        }
    }
}

TEST(SessionEnd, ReasonsWithoutSavingCloseAndLog) {
    struct Case {
        int16_t reason;
        const char* text;
    };
    for (const Case& c :
         {Case{kExitAlreadyPlayed, "Already Played Today"}, Case{kExitQuitBeforePlaying, "Quit Before Playing"},
          Case{kExitNoAnsi, "None ANSI - Aborted Game"},
          Case{kExitRefusedTimeAdjustment, "Selected No, To Time Adjustment"}}) {
        SCOPED_TRACE(c.text);
        TestSession t;
        WritePlayerFile(t);
        t.s.door.logInText = "IN: JOHN SMITH 12:00 03-05-2026 Local Color";
        t.clock.set(2026, 3, 5, 12 * 3600 + 5 * 60);
        // Text on row 10 lets the test see that these reasons clear the screen.
        PrintAt(t.s, "menu", 10, 1, 7, 0, 0);
        t.s.ending.exitReason = c.reason;
        EXPECT_EQ(t.runToExit([&] { EndSession(t.s); }), 0);
        EXPECT_EQ(t.row(1), std::string(80, ' '));  // no "Updating" line
        EXPECT_EQ(t.row(10), std::string(80, ' '));  // the screen was cleared
        // Row 3 reads "Closing the " (12 columns), then the BBS software, then the BBS name. So in
        // this session the software starts at column 13 and the name at column 43.
        EXPECT_EQ(t.row(3).substr(0, 57), "Closing the PCBoard Door and Returning to Veldmark BBS...");
        EXPECT_EQ(t.row(5).substr(0, 14), "Please Wait...");
        // The attribute byte is the foreground plus 16 times the background: 14 is yellow on
        // black, 12 is light red and 15 is white.
        EXPECT_EQ(t.console.cell(3, 1).attr, 14);   // yellow on black
        EXPECT_EQ(t.console.cell(3, 13).attr, 12);  // the BBS software in bright red
        EXPECT_EQ(t.console.cell(3, 43).attr, 15);  // the BBS's name in white
        EXPECT_EQ(t.console.cell(5, 1).attr, 7);
        EXPECT_EQ(t.dir.read("QUILL-DR.LOG"), Entry(t.s.door.logInText, std::string("OUT: 12:05 ") + c.text));
        // These reasons skip the save hook, so the stored score stays 500.
        EXPECT_EQ(ReadStoredPlayer(t).monthlyScore, Currency::fromWhole(500));  // nothing saved
    }
}

TEST(SessionEnd, TwoSessionsAppendSixLines) {
    TestSession first;
    first.s.door.logInText = "IN: JOHN SMITH 12:00 03-05-2026 Local Color";
    first.clock.set(2026, 3, 5, 12 * 3600 + 60);
    first.s.ending.exitReason = kExitQuitBeforePlaying;
    first.runToExit([&] { EndSession(first.s); });

    TestSession second;
    // Pointing the second session at the first one's directory makes both append to one log. 12:01
    // and 13:02 come from 12*3600+60 and 13*3600+120.
    second.s.door.gameDir = first.dir.path();
    second.s.door.logInText = "IN: ANNA LEE 13:00 03-05-2026 38400 Mono";
    second.clock.set(2026, 3, 5, 13 * 3600 + 120);
    second.s.ending.exitReason = kExitAlreadyPlayed;
    second.runToExit([&] { EndSession(second.s); });

    EXPECT_EQ(first.dir.read("QUILL-DR.LOG"),
              Entry("IN: JOHN SMITH 12:00 03-05-2026 Local Color", "OUT: 12:01 Quit Before Playing") +
                  Entry("IN: ANNA LEE 13:00 03-05-2026 38400 Mono", "OUT: 13:02 Already Played Today"));
}

TEST(SessionEnd, ReachesTheCallerAndClosesTheLine) {
    TestSession t;
    t.makeRemote();
    t.s.ending.exitReason = kExitQuitBeforePlaying;
    EXPECT_EQ(t.runToExit([&] { EndSession(t.s); }), 0);
    // ESC[2J is the clear that these reasons send, and ESC[row;colH places each closing line. Both
    // must reach the remote caller, not only the local console.
    EXPECT_NE(t.line.sent.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(t.line.sent.find("\x1b[3;1HClosing the "), std::string::npos);
    EXPECT_NE(t.line.sent.find("\x1b[5;1HPlease Wait..."), std::string::npos);
    EXPECT_TRUE(t.line.closed_);
    EXPECT_FALSE(t.s.door.portOpen);
}

TEST(SessionEnd, ExitProgramClosesOnlyAnOpenedLine) {
    TestSession local;
    // A local session never opened the port, so ExitProgram must not call ClosePort.
    EXPECT_EQ(local.runToExit([&] { ExitProgram(local.s); }), 0);
    EXPECT_FALSE(local.line.closed_);

    TestSession remote;
    remote.makeRemote();
    EXPECT_EQ(remote.runToExit([&] { ExitProgram(remote.s); }), 0);
    EXPECT_TRUE(remote.line.closed_);
    EXPECT_FALSE(remote.s.door.portOpen);
}

TEST(SessionEnd, ReasonsThatSaveUpdateTheRecord) {
    struct Case {
        int16_t reason;
        const char* text;
        bool cleared;
    };
    for (const Case& c : {Case{kExitNormal, "Normal Exit", true}, Case{kExitNoInput, "No-Input Time-Out", true},
                          Case{kExitCarrierDropped, "Carrier Dropped", false},
                          Case{kExitTimeLimit, "Time Limit Exceeded", true},
                          Case{kExitMaintenanceInterlock, "Maintenance Interlock Time-Out", true}}) {
        SCOPED_TRACE(c.text);
        TestSession t;
        WritePlayerFile(t);
        t.s.door.logInText = "IN: JOHN SMITH 12:00 03-05-2026 Local Color";
        t.clock.set(2026, 3, 5, 12 * 3600 + 30 * 60);
        PrintAt(t.s, "earlier text", 10, 1, 7, 0, 0);
        t.s.ending.exitReason = c.reason;
        EXPECT_EQ(t.runToExit([&] { EndSession(t.s); }), 0);
        // "Updating " is 9 characters, so "Records" starts in white at column 10. After "Records &
        // Bulletins" the red dots start at column 29.
        EXPECT_EQ(t.row(1).substr(0, 33), "Updating Records & Bulletins.....");
        EXPECT_EQ(t.console.cell(1, 1).attr, 14);
        EXPECT_EQ(t.console.cell(1, 10).attr, 15);
        EXPECT_EQ(t.console.cell(1, 29).attr, 12);
        // Only a dropped carrier keeps the old screen, because the carrier message has already
        // cleared it.
        EXPECT_EQ(t.row(10).substr(0, 12) == "earlier text", !c.cleared);
        PlayerRecord saved = ReadStoredPlayer(t);
        EXPECT_EQ(saved.monthlyScore, Currency::fromWhole(777));
        EXPECT_EQ(saved.handsLeft, 12);
        EXPECT_EQ(t.dir.read("QUILL-DR.LOG"), Entry(t.s.door.logInText, std::string("OUT: 12:30 ") + c.text));
    }
}

TEST(SessionEnd, HangupEndsLikeADroppedCarrier) {
    HangupGuard guard;
    TestSession t;
    t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    t.makeRemote();
    WritePlayerFile(t);
    t.s.door.logInText = "IN: JOHN SMITH 12:00 03-05-2026 38400 Color";
    RequestHangupForTest(true);
    // Any output while a hang-up is requested ends the session as a dropped carrier. The record is
    // saved, the log says so and the line is closed.
    EXPECT_EQ(t.runToExit([&] { PrintAt(t.s, "hand", 5, 5, 7, 0, 0); }), 0);
    EXPECT_EQ(t.s.ending.exitReason, kExitCarrierDropped);
    EXPECT_EQ(ReadStoredPlayer(t).monthlyScore, Currency::fromWhole(777));
    std::string log = t.dir.read("QUILL-DR.LOG");
    EXPECT_NE(log.find("OUT: 12:00 Carrier Dropped\r\n"), std::string::npos) << log;
    EXPECT_TRUE(t.line.closed_);
}

TEST(SessionEnd, CallerLeavingDuringTheEndKeepsItsReasonAndSavesNothing) {
    // The caller quits at the menu; the carrier (or the BBS's hang-up signal) goes while the
    // closing lines are written. The quit is what the log records, and the record stays untouched.
    for (bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "hang-up signal" : "carrier");
        HangupGuard guard;
        TestSession t;
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.makeRemote();
        WritePlayerFile(t);
        t.s.door.logInText = "IN: JOHN SMITH 12:00 03-05-2026 38400 Color";
        t.s.ending.exitReason = kExitQuitBeforePlaying;
        if (bySignal) RequestHangupForTest(true);
        else t.line.dropCarrier();
        // EndSession sets sessionEnding before it prints anything. The test expects the quit to
        // remain the logged reason, and the record to keep the on-disk score of 500, when the
        // carrier or signal goes during those lines.
        EXPECT_EQ(t.runToExit([&] { EndSession(t.s); }), 0);
        EXPECT_EQ(t.s.ending.exitReason, kExitQuitBeforePlaying);
        EXPECT_EQ(ReadStoredPlayer(t).monthlyScore, Currency::fromWhole(500));
        std::string log = t.dir.read("QUILL-DR.LOG");
        EXPECT_EQ(log, Entry(t.s.door.logInText, "OUT: 12:00 Quit Before Playing")) << log;
    }
}

TEST(ActivityLog, MultiNodeWaitsForTheOtherNode) {
    struct Case {
        int releaseAfter;  // 0: never
        int expectedWaits;
        bool written;
    };
    // ReleasingClock lets the other node's handle go after releaseAfter waits, and 0 means never.
    // At 25 waits the write still succeeds. A handle never released ends after 26 waits with
    // kErrPermissionDenied and an empty log.
    for (const Case& c : {Case{3, 3, true}, Case{25, 25, true}, Case{0, 26, false}}) {
        SCOPED_TRACE(c.releaseAfter);
        TestSession t;
        ReleasingClock clock;
        SessionState s(t.console, t.keyboard, t.line, clock, t.files, t.random);
        s.door.gameDir = t.dir.path();
        s.door.multiNode = true;
        s.door.config.keepLog = "LOG";
        s.door.logInText = "IN: X";
        t.dir.write("QUILL-DR.LOG", "");
        PosixFileSystem otherNode;
        // A second file system holds the log with DenyWrite, as another node would, so the write
        // must wait for it.
        auto held = otherNode.open(t.dir.file("QUILL-DR.LOG"), OpenMode::Append, ShareMode::DenyWrite);
        clock.held = &held;
        clock.releaseAfter = c.releaseAfter;
        int error = 0;
        try {
            WriteActivityLog(s, kExitNormal);
        } catch (const RunTimeError& e) {
            error = e.number;
        }
        EXPECT_EQ(clock.waits, c.expectedWaits);
        EXPECT_EQ(error, c.written ? 0 : kErrPermissionDenied);
        EXPECT_EQ(t.dir.read("QUILL-DR.LOG").empty(), !c.written);
        // The retry counter must be reset whether the write succeeded or failed.
        EXPECT_EQ(s.ending.shareRetryCount, 0);
    }
}

TEST(ActivityLog, ClockText) {
    EXPECT_EQ(ClockText(0, false), "00:00");
    // 59.99 is floored to 59, not rounded up to a minute.
    EXPECT_EQ(ClockText(59.99, true), "00:00:59");
    EXPECT_EQ(ClockText(21 * 3600 + 15 * 60 + 3.7, true), "21:15:03");
    EXPECT_EQ(ClockText(86399.9, false), "23:59");
    // 86465 modulo 86400 is 65 seconds, which prints as 00:01.
    EXPECT_EQ(ClockText(86400 + 65, false), "00:01");  // a wrapped time of day
}

}  // namespace
}  // namespace quill
