/*
 * Exercises the error trap on a TestSession: the fixed error texts, the report's screen, line
 * output and error-log line, the path from HandleFailure through ErrorTrap to either a start-up
 * stage message or the report, and WithShareRetry's one-second waits. Each case runs the code
 * under runToExit, which returns the exit status the program ended with. It then checks the fake
 * console's rows and attributes, the bytes sent on the line, the fake clock's waits and the files
 * in the session's directory. The report's two text lines are expected on rows 21 and 22, after 23
 * blank lines have scrolled everything else off.
 */
#include "terminal/error_trap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/startup.h"
#include "platform/files.h"
#include "terminal/output.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

// ReportRunTimeError builds this notice from s.door.gameName, so it must match the game name
// TestSession gives the session.
const std::string kNotice = "Please notify SYSOP of program failure in Quillon Draw";

// Pads a text to the 80 columns of a console row as row() returns it; the text must be no longer
// than 80 characters.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Counts non-overlapping occurrences: the search resumes just past each match, so "\r\n" is found
// twice in "\r\n\r\n".
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// What message `number` alone draws on a grey-on-black screen.
std::vector<Console::Cell> MessageScreen(int number) {
    // A fresh session holding only the text library gives the screen that message `number` draws
    // alone, the reference the start-up stage screens are compared with.
    TestSession ref;
    ref.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    return ref.messageAlone(number);
}

std::vector<Console::Cell> Screen(const TestSession& t) { return t.screen(); }

TEST(ErrorTrap, ErrorTexts) {
    struct Case {
        int number;
        const char* text;
    };
    // 62 and 255 have no case in ErrorText's switch and fall to the default text, as
    // kErrUnexplained does.
    for (const Case& c :
         {Case{53, "File not found"}, Case{57, "Comm Port I/O Error"}, Case{64, "Bad file name specified"},
          Case{70, "Permission denied"}, Case{76, "Path Not Found"}, Case{62, "Unexplainable Error"},
          Case{255, "Unexplainable Error"}, Case{kErrUnexplained, "Unexplainable Error"}}) {
        EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
    }
}

TEST(ErrorTrap, ReportShowsLogsAndEnds) {
    TestSession t;
    t.makeRemote();
    // The time has a fraction of 0.6 seconds, and the expected log line shows 21:15:03, so the
    // fraction is cut, not rounded.
    t.clock.set(1994, 3, 5, 21 * 3600 + 15 * 60 + 3.6);
    // Text on screen before the report shows that the 23 blank lines scroll it away.
    PrintAt(t.s, "the table", 5, 1, 7, 0, 0);
    // ReportRunTimeError sets exitStatus to 1 before it shows anything, so the run ends with 1.
    EXPECT_EQ(t.runToExit([&] { ReportRunTimeError(t.s, 57); }), 1);
    EXPECT_EQ(t.dir.read("QUILL-DR.ERR"), "Quillon Draw ERROR 57 on 03-05-1994 at 21:15:03\r\n");
    // 23 blank lines scroll the screen empty; the text and the notice follow.
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(t.row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(t.row(21), Padded("Comm Port I/O Error"));
    EXPECT_EQ(t.row(22), Padded(kNotice));
    EXPECT_EQ(t.console.cell(21, 1).attr, 15);
    EXPECT_EQ(t.console.cell(22, 1).attr, 15);
    // 23 blank lines and the two text lines make at least 25 line ends sent to the remote caller.
    EXPECT_GE(CountOf(t.line.sent, "\r\n"), 25);
    EXPECT_NE(t.line.sent.find("Comm Port I/O Error\r\n"), std::string::npos);
    EXPECT_NE(t.line.sent.find(kNotice + "\r\n"), std::string::npos);
    EXPECT_TRUE(t.line.closed_);
    // The report sets endAfterMessage and calls ExitProgram directly, so no session end writes the
    // activity log.
    EXPECT_FALSE(t.dir.exists("QUILL-DR.LOG"));  // no activity-log entry on this path
}

TEST(ErrorTrap, ErrorLogIsAppendedTo) {
    TestSession first;
    first.clock.set(2026, 12, 31, 23 * 3600 + 59 * 60 + 59);
    first.runToExit([&] { ReportRunTimeError(first.s, 76); });
    TestSession second;
    // The second session shares the first one's directory, so both reports land in the same error
    // log, the second appended after the first.
    second.s.door.gameDir = first.dir.path();
    // Seven seconds into the day must read 00:00:07 in the log line.
    second.clock.set(2027, 1, 1, 7);
    // 1053 has no text of its own: the screen shows the default text, while the log line keeps the
    // number 1053.
    second.runToExit([&] { ReportRunTimeError(second.s, 1053); });
    EXPECT_EQ(first.dir.read("QUILL-DR.ERR"),
              "Quillon Draw ERROR 76 on 12-31-2026 at 23:59:59\r\n"
              "Quillon Draw ERROR 1053 on 01-01-2027 at 00:00:07\r\n");
    EXPECT_EQ(second.row(21), Padded("Unexplainable Error"));
}

TEST(ErrorTrap, FailureDuringTheReportEndsAtOnce) {
    // A second report while one is under way writes nothing.
    TestSession busy;
    // With errorReported already set, ReportRunTimeError goes straight to ExitProgram before
    // setting the status, so the run ends with 0 and nothing is shown or logged.
    busy.s.ending.errorReported = true;
    EXPECT_EQ(busy.runToExit([&] { ReportRunTimeError(busy.s, 57); }), 0);
    EXPECT_FALSE(busy.dir.exists("QUILL-DR.ERR"));
    EXPECT_EQ(busy.row(21), std::string(80, ' '));

    // The error log cannot be written: the program still ends, once.
    TestSession blocked;
    // A directory in the log file's place makes the append fail; the catch-all in
    // ReportRunTimeError swallows it, and the lines already drawn stay on screen.
    std::filesystem::create_directory(blocked.dir.file("QUILL-DR.ERR"));
    blocked.makeRemote();
    EXPECT_EQ(blocked.runToExit([&] { ReportRunTimeError(blocked.s, 57); }), 1);
    EXPECT_EQ(blocked.row(21), Padded("Comm Port I/O Error"));
    EXPECT_TRUE(blocked.line.closed_);
}

TEST(ErrorTrap, CallerAlreadyGoneStillGetsLoggedWithoutSaving) {
    // The report treats a hung-up sysop keyboard and lost carrier on a remote line alike: it
    // switches to local mode, so nothing more goes out on the line.
    for (bool sysopTerminalGone : {false, true}) {
        SCOPED_TRACE(sysopTerminalGone ? "the sysop's terminal hung up" : "carrier dropped");
        TestSession t;
        t.makeRemote();
        if (sysopTerminalGone) t.keyboard.hangUp();
        else t.line.dropCarrier();
        // A logged-in text would give an activity-log entry if the session end ran; the missing
        // log file shows it did not.
        t.s.door.logInText = "IN: JOHN SMITH";
        EXPECT_EQ(t.runToExit([&] { ReportRunTimeError(t.s, 57); }), 1);
        EXPECT_EQ(CountOf(t.dir.read("QUILL-DR.ERR"), "Quillon Draw ERROR 57 on "), 1);
        EXPECT_EQ(t.row(21), Padded("Comm Port I/O Error"));
        EXPECT_FALSE(t.dir.exists("QUILL-DR.LOG"));
        EXPECT_EQ(t.line.sent.find("Comm Port"), std::string::npos);  // nobody is there to read it
    }
}

TEST(ErrorTrap, AfterStartUpEveryFailureIsReported) {
    struct Case {
        const char* what;
        bool multiNode;
        int16_t stage;
        std::function<void()> fail;
        const char* text;
        int number;
    };
    // Stage 0 has no message, so each failure there reaches the report; the multi-node refusal is
    // reported before the stage is looked at, so even stage 2, which has a message, ends in the
    // report.
    const Case cases[] = {
        {"run-time error", false, 0, [] { throw RunTimeError(76); }, "Path Not Found", 76},
        {"refused in single-node operation", false, 0, [] { throw RunTimeError(70); }, "Permission denied", 70},
        {"refusal used up its retries", true, 2, [] { throw RunTimeError(70); }, "Permission denied", 70},
        {"not a run-time error", false, 0, [] { throw std::logic_error("broken"); }, "Unexplainable Error",
         kErrUnexplained},
        {"not even an exception", false, 0, [] { throw 42; }, "Unexplainable Error", kErrUnexplained},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSession t;
        t.s.door.multiNode = c.multiNode;
        t.s.door.startupStage = c.stage;
        t.clock.set(2026, 3, 5, 10 * 3600);
        EXPECT_EQ(t.runToExit([&] {
            try {
                c.fail();
            } catch (...) {
                // HandleFailure gets the exception in flight, as the program's top-level catch
                // hands it over.
                HandleFailure(t.s, std::current_exception());
            }
        }),
                  1);
        EXPECT_EQ(t.row(21), Padded(c.text));
        EXPECT_EQ(t.dir.read("QUILL-DR.ERR"),
                  "Quillon Draw ERROR " + std::to_string(c.number) + " on 03-05-2026 at 10:00:00\r\n");
        // Neither HandleFailure nor ErrorTrap retries anything, even error 70 in multi-node
        // operation.
        EXPECT_EQ(t.clock.waited, 0);  // nothing retried at the top
    }
}

TEST(ErrorTrap, ProgramExitPassesThrough) {
    TestSession t;
    int code = t.runToExit([&] {
        try {
            throw ProgramExit{3};
        } catch (...) {
            // HandleFailure rethrows a ProgramExit unchanged, so runToExit sees its status 3 and
            // no error log is written.
            HandleFailure(t.s, std::current_exception());
        }
    });
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.ERR"));
}

TEST(ShareRetry, WaitsOneSecondPerRefusalOnlyInMultiNodeOperation) {
    TestSession t;
    // Called alone, ShareRetryWait waits exactly one second on the fake clock.
    ShareRetryWait(t.s);
    EXPECT_DOUBLE_EQ(t.clock.waited, 1.0);

    struct Case {
        bool multiNode;
        int refusals;
        int calls;
        double waited;
        int error;
    };
    // Each case gives the refusals before success, then the calls, seconds waited and error
    // expected. Single-node: the first 70 is rethrown with no wait. 25 refusals: the 26th call
    // succeeds after 25 waits. 26 refusals: the count reaches 26, above 25, after the 26th wait,
    // so the error is passed on after 26 calls and 26 seconds; 100 refusals stop at that same
    // point.
    for (const Case& c : {Case{false, 1, 1, 0, 70}, Case{true, 3, 4, 3, 0}, Case{true, 25, 26, 25, 0},
                          Case{true, 26, 26, 26, 70}, Case{true, 100, 26, 26, 70}}) {
        SCOPED_TRACE(std::to_string(c.multiNode) + " " + std::to_string(c.refusals));
        TestSession u;
        u.s.door.multiNode = c.multiNode;
        int calls = 0, error = 0;
        try {
            int got = WithShareRetry(u.s, [&] {
                if (++calls <= c.refusals) throw RunTimeError(70);
                return 7;
            });
            EXPECT_EQ(got, 7);
        } catch (const RunTimeError& e) {
            error = e.number;
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_DOUBLE_EQ(u.clock.waited, c.waited);
        EXPECT_EQ(error, c.error);
        // Whether the sequence succeeds or fails, the retry count is back at 0 afterwards.
        EXPECT_EQ(u.s.ending.shareRetryCount, 0);
    }
    // Other errors are never retried.
    TestSession v;
    v.s.door.multiNode = true;
    int calls = 0;
    EXPECT_THROW(WithShareRetry(v.s, [&] {
        ++calls;
        // Error 53 is rethrown on the first call even in multi-node operation; only 70 is retried.
        throw RunTimeError(53);
    }),
                 RunTimeError);
    EXPECT_EQ(calls, 1);
}

TEST(ShareRetry, TwentySixthRefusalOfTheLogIsReported) {
    TestSession t;
    t.s.door.multiNode = true;
    t.s.door.logInText = "IN: JOHN SMITH";
    t.clock.set(2026, 3, 5, 9 * 3600);
    // A second file system holding the activity log open exclusively stands for another node, so
    // every append from this session is refused with error 70.
    PosixFileSystem otherNode;
    auto held = otherNode.open(t.dir.file("QUILL-DR.LOG"), OpenMode::Append, ShareMode::Exclusive);
    EXPECT_EQ(t.runToExit([&] {
        try {
            WriteActivityLog(t.s, 4);
        } catch (...) {
            HandleFailure(t.s, std::current_exception());
        }
    }),
              1);
    // 26 one-second waits: 25 retries and the wait before the 26th refusal is passed on.
    EXPECT_DOUBLE_EQ(t.clock.waited, 26);
    EXPECT_EQ(t.row(21), Padded("Permission denied"));
    EXPECT_EQ(t.row(22), Padded(kNotice));
    // The clock has moved 26 seconds by the time the error-log line is stamped, and the path in
    // parentheses is the failurePath HandleFailure took from the RunTimeError.
    EXPECT_EQ(t.dir.read("QUILL-DR.ERR"),
              "Quillon Draw ERROR 70 on 03-05-2026 at 09:00:26 (" + t.dir.file("QUILL-DR.LOG") + ")\r\n");
    EXPECT_EQ(t.dir.read("QUILL-DR.LOG"), "");
}

TEST(ErrorTrap, StartUpFailuresShowTheirStageMessage) {
    struct Case {
        int16_t stage;
        int message;
    };
    // Each start-up stage is paired with the message number the trap must show. The 53 handed to
    // ErrorTrap plays no part, because every stage listed has a message.
    for (const Case& c : {Case{1, 10}, Case{2, 13}, Case{3, 15}, Case{4, 16}, Case{8, 17}, Case{10, 11}}) {
        SCOPED_TRACE(c.stage);
        TestSession t;
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.makeRemote();
        // Coloured text left on screen must vanish: the screen is compared with the message drawn
        // alone, so StartupFailure must reset the colour and clear the window first.
        PrintAt(t.s, "left over", 12, 1, 14, 1, 0);
        t.s.door.startupStage = c.stage;
        EXPECT_EQ(t.runToExit([&] { ErrorTrap(t.s, 53); }), 1);
        EXPECT_TRUE(Screen(t) == MessageScreen(c.message)) << "message " << c.message;
        // The stage-message path ends without writing the error log.
        EXPECT_FALSE(t.dir.exists("QUILL-DR.ERR"));
        EXPECT_TRUE(t.line.closed_);  // the line is closed at every way out
    }
}

TEST(ErrorTrap, StageMessageThatCannotBeShownIsReportedOnce) {
    // Without the text library, showing the stage message throws a RunTimeError; StartupFailure's
    // catch reports that error's number and path, not the 62 passed to ErrorTrap.
    TestSession t;  // no text library in the game directory
    t.s.door.startupStage = 3;
    t.clock.set(2026, 3, 5, 8 * 3600);
    EXPECT_EQ(t.runToExit([&] { ErrorTrap(t.s, 62); }), 1);
    // The log names what failed beside the fixed text.
    EXPECT_EQ(t.dir.read("QUILL-DR.ERR"),
              "Quillon Draw ERROR 53 on 03-05-2026 at 08:00:00 (" + t.dir.file("QUILL-DR.SLB") + ")\r\n");
    EXPECT_EQ(t.row(21), Padded("File not found"));
    // ReportRunTimeError's note replaces the stage note StartupFailure set first.
    EXPECT_EQ(t.s.ending.failureNote, "File not found (error 53): " + t.dir.file("QUILL-DR.SLB"));
}

}  // namespace
}  // namespace quill
