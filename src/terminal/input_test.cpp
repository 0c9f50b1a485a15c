/*
 * Tests the input layer against the fake console, keyboard, line and clock of a TestSession. Each
 * case schedules keys, monitor input or a carrier drop at absolute fake-clock times, then runs
 * InputField, ReadKey, FlushInput or Pause. It then checks lastInput, screen rows, the bytes sent
 * to the caller and the clock's final time. All waits go through the fake clock, so an exact final
 * time shows that a wait woke on the key rather than on a polling step. Runs that end the session
 * go through runToExit, and exitReason plus the log file tell which check ended them.
 */
#include "terminal/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "platform/keyboard.h"
#include "platform/monitor_server.h"
#include "terminal/output.h"
#include "testing/fakes.h"
#include "testing/monitor_peer.h"

namespace quill {
namespace {

using quill::testing::TestSession;

// Builds the NUL-plus-scan form that IsTwoByteKey accepts, so the key goes to the policy or
// CursorKeyName rather than into the field.
std::string Key2(unsigned char scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Every test starts with the game file installed and play started; without makeRemote the session
// is local, so the line is never read and no inactivity limit applies.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.startPlay();
    }
    // Keys the caller types, one per second from `from` seconds on.
    void callerTypes(const std::string& keys, double from = 1) {
        // Schedules one key per second from `from`: "ab" with from = 1 arrives at +1 and +2, so
        // each key needs its own wake of WaitForInput.
        for (size_t i = 0; i < keys.size(); ++i)
            t.line.receiveAt(t.clock.absolute() + from + static_cast<double>(i), keys.substr(i, 1));
    }
    // Keys pending when a field opens are dropped by its initial flush, so tests schedule local
    // keys after entry to have them read.
    void sysopTypes(const std::string& keys, double from = 1) {
        for (size_t i = 0; i < keys.size(); ++i)
            t.keyboard.pressAt(t.clock.absolute() + from + static_cast<double>(i), keys.substr(i, 1));
    }
    TestSession t;
    SessionState& s = t.s;
};

// --- the line field ------------------------------------------------------------------------------

TEST_F(InputTest, LineFieldEditing) {
    struct Case {
        const char* name;
        const char* defaultText;
        int maxLength;
        const char* keys;
        const char* result;
    };
    // Traced: with default "10", '\b' pops the '0' and clears defaultShown, so '7' appends to give
    // "17"; a non-backspace key first wipes the whole default. With maxLength 2, "123" stops at
    // "12" because typed.size() reaches maxLen.
    const std::vector<Case> cases = {
        {"enter keeps the default", "10", 2, "\r", "10"},
        {"a key wipes the default", "10", 2, "5\r", "5"},
        {"backspace first edits the default", "10", 2, "\b7\r", "17"},
        {"the bell code erases like backspace", "10", 2, "\a\a3\r", "3"},
        {"a full field ignores keys", "", 2, "123\r", "12"},
        {"a full field still takes backspace", "", 2, "12\b\b\b9\r", "9"},
        {"backspace on an empty field does nothing", "", 3, "\b\b4\r", "4"},
        {"the filter applies to a line", "", 4, "1x2\r", "12"},
        {"an empty line", "", 3, "\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session per case keeps one case's queued bytes, screen and lastInput out of the
        // next.
        TestSession fresh;
        fresh.makeRemote();
        SessionState& fs = fresh.s;
        fs.door.doorPhase = 2;
        // An hour of time left keeps the time check from ending the session while the field runs.
        fs.time.startTime = NowSeconds(fs);
        fs.time.endTime = fs.time.startTime + 3600;
        // All keys are queued at once, so the field reads them pass after pass without waiting.
        fresh.line.receive(c.keys);
        InputField(fs, c.defaultText, 18, 58, 15, 0, c.maxLength, kFilterDigits, 1);
        EXPECT_EQ(fs.screen.lastInput, c.result);
        // Column 58 is index 57 of the row string; the expected text pads the result with blanks,
        // because wiping the default and each backspace leave spaces behind.
        EXPECT_EQ(fresh.row(18).substr(57, static_cast<size_t>(c.maxLength)),
                  (std::string(c.result) + std::string(static_cast<size_t>(c.maxLength), ' '))
                      .substr(0, static_cast<size_t>(c.maxLength)));
    }
}

TEST_F(InputTest, LineFieldEchoesWithAndWithoutPositions) {
    t.makeRemote();
    t.line.receive("42\r");
    InputField(s, "", 18, 58, 15, 0, 2, kFilterDigits, 1);
    EXPECT_EQ(s.screen.lastInput, "42");
    // With echoMode 1, every echoed key is preceded by a cursor move to its own column: '4' at 58,
    // then '2' at 59.
    EXPECT_NE(t.line.sent.find(CursorSequence(18, 58) + "4" + CursorSequence(18, 59) + "2"), std::string::npos)
        << t.line.sent;

    t.line.sent.clear();
    t.line.receive("ab\b\r");
    // With echoMode 0, keys after the field's first cursor placement are echoed bare. A backspace
    // sends "\b \b", and the final '\r' sends nothing, so these five bytes end the output.
    InputField(s, "", 5, 10, 7, 0, 8, kFilterAny, 0);
    EXPECT_EQ(s.screen.lastInput, "a");
    // Plain echo after the field's cursor was placed, and the caller's erase bytes.
    std::string sent = t.line.sent;
    EXPECT_EQ(sent.substr(sent.size() - 5), "ab\b \b");
}

// With row < 1, the prompt is printed at the cursor (4,3), which puts it at index 2 of row 4.
TEST_F(InputTest, PromptIsWrittenAtTheCursor) {
    s.platform.console.gotoRC(4, 3);
    t.keyboard.type("y");
    // A key typed before the read is dropped by the initial flush.
    sysopTypes("n");
    // maxLength 1 makes this a single-key read; 'n' passes the alpha filter and is returned at
    // once.
    InputField(s, "Sure? ", -1, -1, -1, -1, 1, kFilterAlpha, 0);
    EXPECT_EQ(s.screen.lastInput, "n");
    EXPECT_EQ(t.row(4).substr(2, 6), "Sure? ");
}

// --- the key read ------------------------------------------------------------------------------

TEST_F(InputTest, FiltersTestTheUpperCaseButDeliverTheTypedCase) {
    struct Case {
        int filter;
        const char* keys;
        const char* result;
    };
    // Every key before the last fails its filter and is skipped while the read goes on. The result
    // keeps its typed case because only the upper-cased copy is tested, and '\r' returns before
    // the filter is consulted.
    const std::vector<Case> cases = {
        {kFilterAlnum, "!,.a", "a"},    {kFilterAlnum, "-7", "7"},   {kFilterAlnum, "# ", " "},
        {kFilterAlpha, "5?z", "z"},     {kFilterAlpha, "9Q", "Q"},   {kFilterDigits, "x \x1b" "0", "0"},
        {kFilterAny, "\x1b", "\x1b"},  {kFilterAny, "\r", "\r"},   {kFilterAny, "\b", "\b"},
        {kFilterDigits, "\r", "\r"},    // Enter passes every filter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("filter ") + std::to_string(c.filter) + " keys " + c.keys);
        // Keys are scheduled from wherever the previous case left the clock, and bytes after the
        // result are drained so they cannot reach the next case.
        callerTypes(c.keys);
        t.makeRemote();
        ReadKey(s, c.filter);
        EXPECT_EQ(s.screen.lastInput, c.result);
        while (t.line.byteReady()) t.line.readByte();
    }
}

// A caller's escape sequence is not assembled into a key: each ReadKey takes a single byte.
TEST_F(InputTest, CursorKeysOfBothSides) {
    // The caller's cursor-up arrives as three single bytes.
    t.makeRemote();
    t.line.receive("\x1b[A");
    std::string got;
    for (int i = 0; i < 3; ++i) {
        ReadKey(s, kFilterAny);
        got += s.screen.lastInput;
    }
    EXPECT_EQ(got, "\x1b[A");

    // In a remote session the local cursor keys are dropped.
    t.keyboard.pressAt(t.clock.absolute() + 1, Key2(scan::Up));
    // CursorKeyName is consulted only in local mode, so here the local Up is consumed and the read
    // waits on for the caller's 'x'.
    t.line.receiveAt(t.clock.absolute() + 2, "x");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "x");
}

TEST_F(InputTest, LocalCursorKeysDeliverTheirNames) {
    struct Case {
        unsigned char scan;
        const char* name;
    };
    // In a local session, cursor keys return their names even from a digit-filtered line field,
    // because the name is returned before any filtering.
    const std::vector<Case> cases = {
        {scan::Up, "ARROW_UP"},   {scan::Down, "ARROW_DN"},     {scan::Left, "ARROW_LF"}, {scan::Right, "ARROW_RT"},
        {scan::Home, "HOME"},     {scan::End, "END"},           {scan::PageUp, "PAGE_UP"}, {scan::PageDown, "PAGE_DN"},
        {scan::Insert, "INSERT"}, {scan::Delete, "DELETE"},
        {104, "ARROW_UP"},  // scan codes compare in upper case: 104 acts as 72
        {'s', "DELETE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.keyboard.pressAt(t.clock.absolute() + 1, Key2(c.scan));
        InputField(s, "", 3, 3, 7, 0, 5, kFilterDigits, 0);  // a line field returns them too
        EXPECT_EQ(s.screen.lastInput, c.name);
    }
    // Other two-byte keys are dropped.
    t.keyboard.pressAt(t.clock.absolute() + 1, Key2(scan::F9));
    // F9 is neither a policy key nor a cursor key, so it is dropped and the 'k' at +2 is what the
    // read returns.
    sysopTypes("k", 2);
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "k");
}

// Within one pass the local keyboard is read before the line, so 'l' wins; the second read's
// initial flush drops only local keys, which leaves 'r' to be read.
TEST_F(InputTest, LocalKeysComeBeforeTheCallersByte) {
    t.makeRemote();
    t.line.receiveAt(t.clock.absolute() + 1, "r");
    t.keyboard.pressAt(t.clock.absolute() + 1, "l");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "l");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "r");
}

// Besides the exact wake time, lastActivity is set from the rounded clock at the moment the key
// arrived.
TEST_F(InputTest, AKeyWakesTheWaitAtOnce) {
    t.makeRemote();
    double start = t.clock.absolute();
    t.line.receiveAt(start + 12.25, "q");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "q");
    EXPECT_DOUBLE_EQ(t.clock.absolute(), start + 12.25);
    EXPECT_EQ(s.screen.lastActivity, NowSeconds(s));
}

// --- the sysop's keys -----------------------------------------------------------------------------

TEST_F(InputTest, TimeKeysActDuringAFieldAndTheFieldGoesOn) {
    // Net change: two F1 presses add 120 seconds and one F2 removes 60, which gives end + 60. The
    // field keeps its "1" and finishes with "12".
    t.makeRemote();
    int32_t end = s.time.endTime;
    t.line.receiveAt(t.clock.absolute() + 1, "1");
    t.keyboard.pressAt(t.clock.absolute() + 2, Key2(scan::F1));
    t.keyboard.pressAt(t.clock.absolute() + 3, Key2(scan::F1));
    t.keyboard.pressAt(t.clock.absolute() + 4, Key2('<'));  // F2 by its character
    t.line.receiveAt(t.clock.absolute() + 5, "2\r");
    InputField(s, "", 18, 58, 15, 0, 2, kFilterDigits, 1);
    EXPECT_EQ(s.screen.lastInput, "12");
    EXPECT_EQ(s.time.endTime, end + 60);
}

// During the initial flush, "abc" and "d" are dropped, F1 acts, and Alt-K is refused because
// sysopKey is called with withAltK false. Only 'e', typed after entry, is read.
TEST_F(InputTest, InitialFlushDropsKeysButActsOnSysopKeys) {
    int32_t end = s.time.endTime;
    t.keyboard.type("abc");
    t.keyboard.press(scan::F1);
    t.keyboard.press(scan::AltK);  // not acted on while flushing
    t.keyboard.type("d");
    sysopTypes("e");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "e");
    EXPECT_EQ(s.time.endTime, end + 60);
    EXPECT_FALSE(s.time.keyboardIndicator);

    // This key arrives after the flush, where sysopKey gets withAltK true, so the indicator turns
    // on and appears on status row 24.
    t.keyboard.pressAt(t.clock.absolute() + 1, Key2('%'));
    sysopTypes("f", 2);
    ReadKey(s, kFilterAny);
    EXPECT_TRUE(s.time.keyboardIndicator);
    EXPECT_EQ(t.row(24).substr(63, 6), "KeyBrd");
}

TEST_F(InputTest, SysopSendsTheCallerBack) {
    t.makeRemote();
    // Ctrl-F7 (scan 100) works as F10.
    t.keyboard.pressAt(t.clock.absolute() + 3, Key2(100));
    // Forcing the caller off sends the notice to the caller, writes the log line and closes the
    // line before the run exits.
    EXPECT_EQ(t.runToExit([&] { ReadKey(s, kFilterAny); }), 0);
    EXPECT_EQ(s.ending.exitReason, kExitForcedOff);
    EXPECT_NE(t.line.sent.find("Sysop Forcing You Back To BBS"), std::string::npos);
    EXPECT_NE(t.dir.read("QUILL-DR.LOG").find("Forced Off By Sysop"), std::string::npos);
    EXPECT_TRUE(t.line.closed_);
}

// Without the session's policy (the sysop's tools) a field only reads keys: the sysop's function
// keys are no more than keys, and neither silence nor the time limit ends anything.
TEST_F(InputTest, WithoutThePolicyAFieldOnlyReadsKeys) {
    // With no policy, PolicyKey is always false, so F1 and F10 are dropped as unknown two-byte
    // keys. PolicyWait gives plain 5-second waits, and 900 silent seconds pass with no time-out.
    t.makeRemote();
    s.hooks.inputPolicy = nullptr;
    s.time.endTime = s.time.startTime + 60;  // the caller's time runs out long before the key comes
    const int32_t end = s.time.endTime;
    t.keyboard.pressAt(t.clock.absolute() + 1, Key2(scan::F1));
    t.keyboard.pressAt(t.clock.absolute() + 2, Key2(scan::F10));
    t.line.receiveAt(t.clock.absolute() + 900, "7\r");
    InputField(s, "", 18, 58, 15, 0, 2, kFilterDigits, 1);
    EXPECT_EQ(s.screen.lastInput, "7");
    EXPECT_EQ(s.time.endTime, end);
    EXPECT_EQ(s.ending.exitReason, 0);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.LOG"));
    EXPECT_GT(t.clock.waitCalls, 0);  // it waited for the key rather than spinning
}

// --- inactivity and the carrier ---------------------------------------------------------------

TEST_F(InputTest, SilenceFromBeforeMidnightEndsFiveMinutesLater) {
    // Starting at 23:58 puts the 300-second limit three minutes past midnight, so the idle count
    // has to survive the clock wrapping to 0.
    t.clock.set(2026, 3, 5, 23 * 3600 + 58 * 60);
    s.time.startTime = NowSeconds(s);
    s.time.endTime = s.time.startTime + 3600;
    t.makeRemote();
    EXPECT_EQ(t.runToExit([&] { ReadKey(s, kFilterAny); }), 0);
    EXPECT_EQ(s.ending.exitReason, kExitNoInput);
    EXPECT_NEAR(t.clock.absolute(), 86400 + 3 * 60, 1.0);
    // The notice is checked byte for byte, including the colour changes around the red "5".
    EXPECT_NE(t.line.sent.find("\x1b[1;1HNo input in \x1b[0;31m5\x1b[1;37m minutes! "), std::string::npos)
        << t.line.sent;
    EXPECT_NE(t.dir.read("QUILL-DR.LOG").find(" No-Input Time-Out\r\n"), std::string::npos);
}

TEST_F(InputTest, KeysPutTheInactivityLimitOff) {
    t.makeRemote();
    double start = t.clock.absolute();
    // The 'a' fails the digit filter but still resets lastActivity. That makes the '5' only 290
    // seconds after it, under the limit; without the reset, 580 seconds of silence would have
    // timed out.
    t.line.receiveAt(start + 290, "a");  // dropped by the filter, but it is input
    t.line.receiveAt(start + 580, "5");
    ReadKey(s, kFilterDigits);
    EXPECT_EQ(s.screen.lastInput, "5");
}

// Local sessions skip the idle check entirely, so 1200 seconds pass without a time-out.
TEST_F(InputTest, LocalSessionsNeverTimeOut) {
    double start = t.clock.absolute();
    t.keyboard.pressAt(start + 1200, "z");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "z");
}

TEST_F(InputTest, AnIdlePromptWakesOnlyWhenTheMinutesLeftChange) {
    // Local session at a prompt for ten minutes: the door sleeps until the minutes left change,
    // a few seconds at most (the wall clock may be set meanwhile), never just one second.
    s.time.lastShownMinutes = static_cast<int16_t>((s.time.endTime - NowSeconds(s)) / 60);
    t.keyboard.pressAt(t.clock.absolute() + 600, "x");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "x");
    // With waits capped at 5 seconds, 600 seconds need at least 120 waits; the bound allows for
    // the extra waits that end at minute changes, and one-second polling would need about 600.
    EXPECT_LE(t.clock.waitCalls, 140);
    EXPECT_EQ(s.time.minutesLeft, 50);

    // A remote caller's silence is still timed out on the second.
    TestSession remote;
    remote.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    remote.makeRemote();
    remote.startPlay();
    const double start = remote.clock.absolute();
    EXPECT_EQ(remote.runToExit([&] { ReadKey(remote.s, kFilterAny); }), 0);
    EXPECT_EQ(remote.s.ending.exitReason, kExitNoInput);
    // The remote session runs the same prompt and ends within a second of the 300-second limit.
    EXPECT_NEAR(remote.clock.absolute() - start, 300, 1.0);
}

TEST(InputClock, WholeSecondsRoundHalvesToEven) {
    // The same rule as the time limit's start, so a start at x.5 seconds is never a second off.
    TestSession t;
    // Halves go to the even neighbour: 100.5 gives 100 but 101.5 gives 102.
    for (auto [at, expected] : {std::pair{100.5, 100}, {101.5, 102}, {100.4, 100}, {100.6, 101}}) {
        t.clock.set(2026, 3, 5, at);
        EXPECT_EQ(NowSeconds(t.s), expected) << at;
    }
}

TEST_F(InputTest, DroppedCarrierEndsTheWait) {
    t.makeRemote();
    t.line.dropCarrierAt(t.clock.absolute() + 30);
    EXPECT_EQ(t.runToExit([&] { ReadKey(s, kFilterAny); }), 0);
    EXPECT_EQ(s.ending.exitReason, kExitCarrierDropped);
    // The expected time implies the fixture's clock starts at 43200 seconds, so the session ends
    // within a second of the carrier drop at +30.
    EXPECT_NEAR(t.clock.absolute(), 86400 / 2 + 30, 1.0);
}

// --- flush and pause ------------------------------------------------------------------------------

TEST_F(InputTest, FlushDropsPendingKeys) {
    t.makeRemote();
    t.line.receive("abc");
    t.line.receiveAt(t.clock.absolute() + 1, "d");
    // Flushing drops "abc" and stops at the first empty read; 'd' has not arrived yet, so the next
    // ReadKey gets it.
    FlushInput(s);
    EXPECT_EQ(s.screen.lastInput, "");
    EXPECT_FALSE(t.line.byteReady());
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "d");

    TestSession local;
    // In local mode only the keyboard is drained.
    local.keyboard.type("xyz");
    FlushInput(local.s);
    EXPECT_EQ(local.keyboard.pending(), 0u);
}

TEST_F(InputTest, PauseAcrossMidnight) {
    // Traced: 86399 + 3 is past 86400, so the target becomes 2. The pause first sleeps past
    // midnight, then waits until 2.0, which is absolute 86402.
    t.clock.set(2026, 3, 5, 86399);
    Pause(s, 3, false);
    EXPECT_NEAR(t.clock.timeOfDay(), 2.0, 0.01);
    EXPECT_NEAR(t.clock.absolute(), 86402.0, 0.01);

    // Interruptible, with a key arriving after midnight.
    t.clock.set(2026, 3, 5, 86399.5);
    t.keyboard.type("q");  // pending before: flushed
    // The pause ends the moment 'w' arrives, one second after midnight, instead of running to the
    // target at 2.5.
    t.keyboard.pressAt(86401, "w");
    Pause(s, 3, true);
    EXPECT_EQ(s.screen.lastInput, "w");
    EXPECT_DOUBLE_EQ(t.clock.absolute(), 86401);
}

// A clock whose waits end a little late, as a real one may.
class LateClock : public quill::testing::FakeClock {
public:
    // Every wait ends 0.3 seconds late.
    void waitForInput(double seconds, const std::vector<int>& fds) override {
        FakeClock::waitForInput(seconds + 0.3, fds);
    }
};

TEST_F(InputTest, PauseOvertakenByMidnightDoesNotLastADay) {
    LateClock late;
    late.set(2026, 3, 5, 86399.5);
    SessionState ls{t.console, t.keyboard, t.line, late, t.files, t.random};
    ls.door.localMode = true;
    Pause(ls, 0.4, false);  // ends at 23:59:59.9, but the wait wakes after midnight
    // Traced: the 0.4-second sleep becomes 0.7 and wakes at absolute 86400.2. The time of day 0.2
    // is over half a day below the previous 86399.5, so the loop breaks instead of waiting until
    // 86399.9 the next day.
    EXPECT_LT(late.absolute(), 86401);
}

TEST_F(InputTest, UninterruptiblePauseLeavesKeysWaiting) {
    double start = t.clock.absolute();
    t.keyboard.pressAt(start + 0.5, "k");
    // A non-interruptible pause neither flushes nor reads, so 'k' is still pending when it ends.
    Pause(s, 2, false);
    EXPECT_NEAR(t.clock.absolute(), start + 2, 0.01);
    EXPECT_EQ(t.keyboard.pending(), 1u);
}

TEST_F(InputTest, RemotePauseEndsOnTheCallersKey) {
    t.makeRemote();
    double start = t.clock.absolute();
    t.line.receiveAt(start + 1.5, "!");
    // An interruptible remote pause returns at the caller's byte, 8.5 seconds early.
    Pause(s, 10, true);
    EXPECT_EQ(s.screen.lastInput, "!");
    EXPECT_DOUBLE_EQ(t.clock.absolute(), start + 1.5);
}

// --- the sysop at a monitor ------------------------------------------------------------------

// A clock that lets the sysop at a monitor act while the door waits: `onWait` runs at the first wait.
class MonitorClock : public quill::testing::FakeClock {
public:
    std::function<void()> onWait;
    void waitForInput(double seconds, const std::vector<int>& fds) override {
        // The hook is cleared before it runs, so a wait inside the callback, or any later wait,
        // does not run it again.
        if (onWait) std::exchange(onWait, nullptr)();
        FakeClock::waitForInput(seconds, fds);
    }
};

class MonitorInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.startPlay();
        // The monitor server listens on a file in the game directory; the status callback only
        // returns an empty status.
        s.platform.monitor = MonitorServer::Listen(t.console, path, [] { return MonitorStatus{}; });
        ASSERT_TRUE(s.platform.monitor);
    }
    MonitorClock clock;
    // clock is declared before t, so it exists by the time the session is built around it.
    TestSession t{TestSession::Platform{&clock}};
    SessionState& s = t.s;
    std::string path = t.dir.file("QUILL-DR.MON1");
};

TEST_F(MonitorInputTest, AMonitorsKeysActAsTheLocalKeyboardsAndItSeesTheConsole) {
    t.makeRemote();
    const int32_t end = s.time.endTime;
    quill::testing::MonitorPeer monitor(path);
    ASSERT_TRUE(monitor.attach());
    // F1 and 'x' typed at the monitor during the first wait are read through ReadLocalKey, which
    // falls back to the monitor when the keyboard is empty. Local keys come before the line, so
    // 'x' beats the caller's 'y'.
    clock.onWait = [&] { monitor.type({Key2(scan::F1), "x"}); };
    t.line.receiveAt(t.clock.absolute() + 1, "y");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "x") << "typed at the monitor, read before the caller's key";
    EXPECT_EQ(s.time.endTime, end + 60) << "F1 at the monitor adds a minute";

    PrintAt(s, "Shown to the monitor", 5, 10, 14, 1, 0);
    Present(s.platform);
    monitor.receive();
    ASSERT_GE(monitor.pictures, 1);
    // The monitor's copy of the screen, sent by Present, must match the console row by row and
    // character by character.
    for (int r = 1; r <= Console::kRows; ++r) EXPECT_EQ(t.row(r), [&] {
        std::string out;
        for (int c = 1; c <= Console::kCols; ++c) out += static_cast<char>(monitor.console.cell(r, c).ch);
        return out;
    }()) << "row " << r;
    EXPECT_EQ(monitor.console.cell(5, 10), t.console.cell(5, 10));
}

TEST_F(MonitorInputTest, ChatFromAMonitorReachesTheCaller) {
    t.makeRemote();
    quill::testing::MonitorPeer monitor(path);
    ASSERT_TRUE(monitor.attach());
    // F7 opens a chat. "H" and "i" go to the caller in the sysop's colour, Esc closes the chat,
    // and 'z' then reaches the read.
    clock.onWait = [&] { monitor.type({Key2(scan::F7), "H", "i", "\x1b", "z"}); };
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "z") << "Esc ended the chat; the next key went to the field";
    EXPECT_FALSE(s.screen.inChat);
    EXPECT_NE(t.line.sent.find("H"), std::string::npos);
    EXPECT_NE(t.line.sent.find("\x1b[1;33mi"), std::string::npos) << "the sysop's typing in the sysop's colour";
}

TEST_F(MonitorInputTest, AnUninterruptiblePauseSeesToMonitorsAndKeepsTheirKeys) {
    quill::testing::MonitorPeer monitor(path);
    ASSERT_TRUE(monitor.attach());
    ASSERT_TRUE(monitor.type({"k"}));
    // With a monitor attached, Sleep waits on the monitor's descriptor alone and services it
    // afterwards. The attach is answered with a picture, but the monitor's key stays queued for
    // the next read.
    Pause(s, 2, false);
    monitor.receive();
    EXPECT_EQ(monitor.pictures, 1) << "attached during the pause";
    EXPECT_EQ(s.platform.monitor->monitorCount(), 1u);
    EXPECT_EQ(ReadLocalKey(s), "k") << "the key waited for the next read";
}

}  // namespace
}  // namespace quill
