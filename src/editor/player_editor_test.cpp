/*
 * Runs PlayerEditor against real files in a temporary game directory and checks the screen and the
 * player file bytes it leaves behind. EditorSession queues timed key batches, runs the editor
 * until it ends through ProgramExit, and lets a test act as another node at the editor's first
 * write open. Each player record encodes to 93 bytes, so record n lies at offset (n - 1) * 93.
 * Tests that stop with no keys left set the clock's runaway limit, catch the runtime_error it
 * raises, and then inspect the screen as it stood.
 */
#include "editor/player_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/errors.h"
#include "platform/keyboard.h"
#include "testing/fakes.h"
#include "testing/faulty_files.h"

namespace quill {
namespace {

using namespace quill::testing;

// The editor on the game's real files, seen through a FaultyFileSystem: `beforeWrite` acts as a
// node of the door at the moment the editor opens the player file to write, before it gets it.
struct EditorSession {
    PosixFileSystem disk;
    // The editor's file operations go through this wrapper, which records each open and can run a
    // hook before it.
    FaultyFileSystem files{disk};
    // The clock can drop a held file after a set number of waits, which the lock test uses.
    ReleasingClock clock;
    TestSession t{{.clock = &clock, .files = &files}};
    Console& console = t.console;
    FakeKeyboard& keyboard = t.keyboard;
    TempDir& dir = t.dir;
    SessionState& s = t.s;
    std::function<void()> beforeWrite;

    EditorSession() {
        console.setWindow(1, Console::kRows);  // the sysop's tools use the whole screen
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        // Only a read-write open triggers beforeWrite. The hook is moved out and cleared before it
        // runs, so it runs at most once.
        files.beforeOpen = [this](const FaultyFileSystem::Open& o) {
            if (o.mode != OpenMode::ReadWrite || !beforeWrite) return;
            auto act = std::move(beforeWrite);
            beforeWrite = nullptr;
            act();
        };
    }
    // Attempts to open the file for writing, refused ones included.
    int writeOpens() const {
        return static_cast<int>(
            std::count_if(files.opens.begin(), files.opens.end(),
                          [](const FaultyFileSystem::Open& o) { return o.mode == OpenMode::ReadWrite; }));
    }
    std::string row(int r) const { return t.row(r); }
    // Keys pressed a second after the batch before; a batch arrives together.
    double at = 0;
    EditorSession& then(const std::string& keys) {
        // Each batch comes one second after the later of the previous batch and the clock's
        // current time; for example, batches land at 1, 2 and 3 while the editor has not waited
        // longer.
        at = std::max(at, clock.absolute()) + 1;
        for (char c : keys) keyboard.pressAt(at, std::string(1, c));
        return *this;
    }
    EditorSession& key(unsigned char scanCode) {
        // An extended key is sent as a NUL byte followed by its scan code. It joins the batch at
        // the current time, which is why tests call then("") before a key that must come later.
        keyboard.pressAt(at, std::string{'\0', static_cast<char>(scanCode)});
        return *this;
    }
    int run() {
        try {
            PlayerEditor(s);
        } catch (const ProgramExit& e) {
            return e.code;
        }
        return -1;
    }
};

// Every field besides name and score is fixed, so expected bytes can be built with the same helper
// that wrote the file.
PlayerRecord Player(const std::string& name, int64_t money) {
    PlayerRecord r;
    // Names are stored padded to 30 characters.
    r.name = PadText(name, 30);
    r.monthlyScore = Currency::fromWhole(money);
    r.daysPlayed = 2;
    r.handsLeft = 10;
    r.handsPlayed = 30;
    r.lastPlayed = "03-05-2026";
    r.dayMarks = "OOOOXOOOOOOOOOOOOOOOOOOOOOOOOOO";
    return r;
}

std::string Bytes(const PlayerRecord& r) {
    const auto b = r.encode();
    return std::string(b.begin(), b.end());
}

std::string FileOf(int count) {
    std::string out;
    // Record i is named PLAYER i with a score of 100 * i; for example, record 12 is PLAYER 12 with
    // 1200.
    for (int i = 1; i <= count; ++i) out += Bytes(Player("PLAYER " + std::to_string(i), 100 * i));
    return out;
}

TEST(PlayerEditor, NoRecordsToEdit) {
    struct Case {
        const char* what;
        bool file;
        std::string bytes;
    };
    const Case cases[] = {
        {"no file", false, ""}, {"empty file", true, ""}, {"a partial record", true, std::string(92, 'x')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorSession e;
        if (c.file) e.dir.write("QUILL-DR.DAT", c.bytes);
        EXPECT_EQ(e.run(), 0);
        EXPECT_EQ(e.row(1).substr(0, 21), "No Records To Edit...");
        EXPECT_EQ(e.dir.exists("QUILL-DR.DAT"), c.file);  // an absent file is not made
        if (c.file) {
            EXPECT_EQ(e.dir.read("QUILL-DR.DAT"), c.bytes);
        }
    }
}

TEST(PlayerEditor, TheListScrollsThroughFifteenRecords) {
    EditorSession e;
    e.dir.write("QUILL-DR.DAT", FileOf(15));
    // then("") opens a batch for the Up key; at record 1, Up only redraws the same entry.
    e.then("").key(scan::Up);  // at record 1: nothing changes
    e.clock.runawayLimit = 100;
    try {
        e.run();
    } catch (const std::runtime_error&) {  // no more keys: look at the screen
    }
    // Rows 8 to 17 hold records 1 to 10; names start at column 26, which is index 25 of the row
    // string.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(e.row(7 + i).substr(25, 9), "PLAYER " + std::to_string(i) + (i < 10 ? " " : ""));
    // The highlight covers columns 25 to 56, the padding spaces included, while the next row keeps
    // the plain attribute.
    EXPECT_EQ(e.console.cell(8, 25).attr, 0x70);
    EXPECT_EQ(e.console.cell(8, 56).attr, 0x70);
    EXPECT_EQ(e.console.cell(9, 26).attr, 0x07);

    EditorSession f;
    f.dir.write("QUILL-DR.DAT", FileOf(15));
    f.then("");
    // Nine Downs move the highlight from row 8 to row 17. The tenth selects record 11 and scrolls,
    // so row 8 then shows record 2 and row 16 record 10.
    for (int i = 0; i < 10; ++i) f.key(scan::Down);
    f.clock.runawayLimit = 100;
    try {
        f.run();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(f.row(17).substr(24, 11), " PLAYER 11 ");
    EXPECT_EQ(f.console.cell(17, 26).attr, 0x70);
    EXPECT_EQ(f.row(8).substr(25, 9), "PLAYER 2 ");
    EXPECT_EQ(f.console.cell(8, 26).attr, 0x07);
    EXPECT_EQ(f.row(16).substr(25, 9), "PLAYER 10");
    EXPECT_EQ(f.console.cell(16, 26).attr, 0x07);
}

TEST(PlayerEditor, ARecordChangedAndSavedInPlace) {
    EditorSession e;
    const std::string before = FileOf(15);
    e.dir.write("QUILL-DR.DAT", before);
    // Record 12: the score becomes 4321, the name gets capitals, letters in the score do nothing.
    e.then("");
    // Eleven Downs select record 12, whose bytes start at 11 * 93.
    for (int i = 0; i < 11; ++i) e.key(scan::Down);
    // The typed name dana is saved as DANA, and the x in 43x21 is dropped, giving 4321. Esc leaves
    // the field, the next Esc answers save, and the last Esc leaves the list.
    e.then("\r").then("").key(117).then("dana\r").key(117).then("43x21\x1b").then("\x1b").then("\x1b");
    EXPECT_EQ(e.run(), 0);
    PlayerRecord changed = Player("DANA", 4321);
    std::string want = before;
    want.replace(11 * 93, 93, Bytes(changed));
    EXPECT_EQ(e.dir.read("QUILL-DR.DAT"), want);
}

TEST(PlayerEditor, TheRecordScreenShowsTheFieldsAndTheirHelp) {
    EditorSession e;
    PlayerRecord p = Player("JOHN SMITH", 500);
    p.monthlyScore = Currency::fromRaw(12345000);
    e.dir.write("QUILL-DR.DAT", Bytes(p));
    // Down moves from the name to the score field, which is still being edited when the keys run
    // out.
    e.then("\r").key(scan::Down);
    e.clock.runawayLimit = 100;
    try {
        e.run();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(e.row(5).substr(33, 31), "JOHN SMITH                     ");
    EXPECT_EQ(e.console.cell(5, 34).attr, 0x0E);
    // Raw 12345000 is shown as 1234.5, padded to the 15-column field.
    EXPECT_EQ(e.row(6).substr(33, 15), "1234.5         ");
    EXPECT_EQ(e.console.cell(6, 34).attr, 0x70);  // the score is edited
    EXPECT_EQ(e.row(7).substr(33, 2), "2 ");
    EXPECT_EQ(e.row(14).substr(33, 10), "03-05-2026");
    EXPECT_EQ(e.row(15).substr(33, 31), "OOOOXOOOOOOOOOOOOOOOOOOOOOOOOOO");
    // The score's help fills rows 20 and 21, and row 22 is blank because ShowRecordHelp clears all
    // three rows first.
    EXPECT_EQ(e.row(20).substr(12, 55), "This is the total Monthly Score. This can be any number");
    EXPECT_EQ(e.row(21).substr(12, 51), "ranging from 0 to 2,147,483,647. Do Not use commas.");
    EXPECT_EQ(e.row(22).substr(7, 64), std::string(64, ' '));
}

TEST(PlayerEditor, LeavingWithAKeepsTheRecordAndAPointStays) {
    struct Case {
        const char* what;
        std::string keys;     // typed in the score field, then Esc
        std::string answers;  // to the leave question, one key at a time
        int64_t raw;          // the score saved; -1: nothing written
    };
    // With Insert off at the start, typing 9 over the first character of 1234.5 gives 9234.5,
    // saved as raw 92345000.
    const Case cases[] = {
        {"A leaves unchanged", "99", "A", -1},
        {"a leaves unchanged", "99", "a", -1},
        {"other keys are ignored, then Esc saves", "9", "q\r\x1b", 92345000},
        {"saving an unchanged record writes it as it was", "", "\x1b", 12345000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorSession e;
        PlayerRecord p = Player("JOHN SMITH", 500);
        p.monthlyScore = Currency::fromRaw(12345000);
        e.dir.write("QUILL-DR.DAT", Bytes(p));
        e.then("\r").key(scan::Down).then(c.keys + "\x1b");
        for (char a : c.answers) e.then(std::string(1, a));
        e.then("\x1b");  // leaves the list
        EXPECT_EQ(e.run(), 0);
        PlayerRecord want = p;
        // A raw of -1 leaves the expected record as written, so the file must be unchanged.
        if (c.raw >= 0) want.monthlyScore = Currency::fromRaw(c.raw);
        EXPECT_EQ(e.dir.read("QUILL-DR.DAT"), Bytes(want));
    }
}

TEST(PlayerEditor, AScoreBeyondTheMoneyRangeIsRefused) {
    EditorSession e;
    const std::string before = FileOf(2);
    e.dir.write("QUILL-DR.DAT", before);
    // Fifteen nines exceed the money range, so TextsToRecord refuses the save and nothing is
    // written.
    e.then("\r").key(scan::Down).key(117).then("999999999999999\x1b").then("\x1b");
    e.clock.runawayLimit = 200;  // the refusal waits for a key that does not come
    try {
        e.run();
    } catch (const std::runtime_error&) {
    }
    // The refusal appears on row 17, the notice row.
    EXPECT_NE(e.row(17).find("Not saved."), std::string::npos) << e.row(17);
    EXPECT_EQ(e.dir.read("QUILL-DR.DAT"), before);

    EditorSession f;
    f.dir.write("QUILL-DR.DAT", before);
    // The space acknowledges the refusal and returns the cursor to the score field. The next batch
    // replaces the score with 77 and saves.
    f.then("\r").key(scan::Down).key(117).then("999999999999999\x1b").then("\x1b").then(" ");
    f.then("").key(117).then("77\x1b").then("\x1b").then("\x1b");
    EXPECT_EQ(f.run(), 0);
    std::string want = before;
    want.replace(0, 93, Bytes(Player("PLAYER 1", 77)));
    EXPECT_EQ(f.dir.read("QUILL-DR.DAT"), want);
}

TEST(PlayerEditor, AWideValueIsRefusedWithAMessage) {
    EditorSession e;
    PlayerRecord p = Player("BIG WINNER", 1);
    p.wins = 1234;
    // The 50 trailing bytes make no full record; they must survive untouched, like the record
    // itself.
    e.dir.write("QUILL-DR.DAT", Bytes(p) + std::string(50, 'z'));  // and a partial record behind it
    // Enter opens the record, which is refused at once. The space acknowledges the notice and Esc
    // leaves the list.
    e.then("\r").then(" ").then("\x1b");
    EXPECT_EQ(e.run(), 0);
    EXPECT_EQ(e.dir.read("QUILL-DR.DAT"), Bytes(p) + std::string(50, 'z'));
}

TEST(PlayerEditor, ARecordAGameSavedMeanwhileIsNotOverwritten) {
    // The comparison before writing is made in both modes, so both keep the other node's save.
    for (bool multiNode : {false, true}) {
        SCOPED_TRACE(multiNode ? "multi-node" : "single node");
        EditorSession e;
        e.s.door.multiNode = multiNode;
        const std::string before = FileOf(3);
        e.dir.write("QUILL-DR.DAT", before);
        // Another node saves record 2 between the editor's reading and its writing.
        std::string theirs = before;
        theirs.replace(93, 93, Bytes(Player("PLAYER 2", 999)));
        // The other node's write lands after the editor loaded record 2 and before its write open.
        // The editor therefore finds different bytes and reports Changed, and the space
        // acknowledges it.
        e.beforeWrite = [&] { e.dir.write("QUILL-DR.DAT", theirs); };
        e.then("")
            .key(scan::Down)
            .then("\r")
            .key(scan::Down)
            .key(117)
            .then("1\x1b")
            .then("\x1b")
            .then(" ")
            .then("\x1b");
        EXPECT_EQ(e.run(), 0);
        EXPECT_EQ(e.dir.read("QUILL-DR.DAT"), theirs);
    }
}

TEST(PlayerEditor, MultiNodeWritesWaitForAnotherNodesLock) {
    EditorSession e;
    e.s.door.multiNode = true;
    const std::string before = FileOf(2);
    e.dir.write("QUILL-DR.DAT", before);
    // A node holds the file open (shared) while the editor saves; it lets go after a few seconds.
    std::unique_ptr<File> held;
    e.beforeWrite = [&] {
        // This shared open goes straight to the disk, outside the wrapper, so writeOpens does not
        // count it; it still refuses the editor's exclusive opens while held.
        held = e.disk.open(e.dir.file("QUILL-DR.DAT"), OpenMode::Read, ShareMode::DenyNone);
        e.clock.held = &held;
        // The clock drops this handle after three more waits.
        e.clock.releaseAfter = e.clock.waits + 3;
    };
    e.then("\r").key(scan::Down).key(117).then("5\x1b").then("\x1b").then("\x1b");
    EXPECT_EQ(e.run(), 0);
    std::string want = before;
    want.replace(0, 93, Bytes(Player("PLAYER 1", 5)));
    EXPECT_EQ(e.dir.read("QUILL-DR.DAT"), want);
    // The clock, not the test, released the handle.
    EXPECT_FALSE(held);
    EXPECT_EQ(e.writeOpens(), 4);  // refused while the other node held the file
}

TEST(RunPlayerEditor, WithoutTheSysopsTerminalItEndsAtOnce) {
    EditorSession e;
    e.dir.write("QUILL-DR.DAT", FileOf(1));
    try {
        // The test session has no sysop's view, so RunPlayerEditor ends with code 1 and records
        // its note.
        RunPlayerEditor(e.s);
        ADD_FAILURE() << "the editor returned";
    } catch (const ProgramExit& x) {
        EXPECT_EQ(x.code, 1);
    }
    EXPECT_NE(e.s.ending.failureNote.find("sysop's terminal"), std::string::npos);
}

}  // namespace
}  // namespace quill
