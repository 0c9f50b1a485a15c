/*
 * Tests the field editor's rules key by key through FieldEditKey on scripted key sequences, then
 * FieldEditor and the console key functions against a TestSession's fake keyboard, console and
 * clock. Each table case starts a FieldEdit from a text, a cursor and an Insert state, feeds keys
 * until one ends the edit, and checks the text, the cursor, the ending key and that the width
 * never changes. The keyboard tests queue keys or time them on the fake clock, then check how many
 * seconds passed and how many keys are left unread.
 */
#include "terminal/field_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/errors.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "terminal/console_keys.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

// Keys written as text: every character is its own key; "<name>" is a named key.
std::vector<int> Keys(const std::string& script) {
    struct Named {
        const char* name;
        int code;
    };
    // At each position the names are tried in this order before the character itself is taken; a
    // "<" that starts no known name is typed as itself.
    static const Named kNamed[] = {
        {"<bs>", kKeyBackspace}, {"<enter>", kKeyEnter}, {"<esc>", kKeyEsc},       {"<del>", kKeyDelete},
        {"<left>", kKeyLeft},    {"<right>", kKeyRight}, {"<home>", kKeyHome},     {"<end>", kKeyEnd},
        {"<cleft>", kKeyCtrlLeft}, {"<cright>", kKeyCtrlRight}, {"<cend>", kKeyCtrlEnd}, {"<ins>", kKeyInsert},
        {"<up>", kKeyUp},        {"<down>", kKeyDown},   {"<pgdn>", kKeyPageDown}, {"<f1>", kExtendedKey + 59},
        {"<tab>", 9},            {"<nul-ish>", 1},       {"<e-acute>", 0x82},
    };
    std::vector<int> out;
    for (size_t i = 0; i < script.size();) {
        bool named = false;
        for (const Named& n : kNamed) {
            const std::string name = n.name;
            if (script.compare(i, name.size(), name) == 0) {
                out.push_back(n.code);
                i += name.size();
                named = true;
                break;
            }
        }
        // The byte goes through unsigned char, so "\x82" in a script becomes key 130, not a
        // negative number.
        if (!named) out.push_back(static_cast<unsigned char>(script[i++]));
    }
    return out;
}

TEST(FieldEditKey, EditingKeys) {
    struct Case {
        const char* what;
        std::string text;  // the field, as wide as it is
        size_t cursor;
        bool insert;
        unsigned options;
        std::string keys;
        std::string wantText;
        size_t wantCursor;
        int wantEnd;  // 0: the keys did not end the edit
    };
    // Short for the option under which non-editing extended keys end the edit.
    const unsigned ext = kFieldExtendedKeysEnd;
    // Worked cases: "backspace past the end" deletes d, then c, leaving "ab  " with the cursor at
    // 2; in "a paste longer than the field" the cursor reaches the width 4 and the remaining
    // letters type nothing; "digits only" takes 1, 2 and 9 and drops the rest.
    const Case cases[] = {
        // typing, overwrite and insert
        {"typing into a blank field", "        ", 0, false, 0, "abc", "abc     ", 3, 0},
        {"overwrite replaces", "abcdef  ", 1, false, 0, "XY", "aXYdef  ", 3, 0},
        {"insert pushes right", "abcdef  ", 1, true, 0, "XY", "aXYbcdef", 3, 0},
        {"insert never pushes a character off", "abcdefgh", 2, true, 0, "X", "abcdefgh", 2, 0},
        {"insert switched on by the Insert key", "abc   ", 0, false, 0, "<ins>X", "Xabc  ", 1, 0},
        {"Insert switches back", "abc   ", 0, true, 0, "<ins>X", "Xbc   ", 1, 0},
        {"a paste longer than the field stops at its end", "    ", 0, false, 0, "abcdefgh", "abcd", 4, 0},
        {"typed past the end in insert mode", "ab  ", 4, true, 0, "xyz", "ab  ", 4, 0},
        // the text closing up
        {"backspace closes up", "abcdef  ", 3, false, 0, "<bs>", "abdef   ", 2, 0},
        {"backspace at the start", "abc ", 0, false, 0, "<bs>", "abc ", 0, 0},
        {"backspace past the end", "abcd", 4, false, 0, "<bs><bs>", "ab  ", 2, 0},
        {"backspace in the middle", "abc ", 2, false, 0, "<bs>", "ac  ", 1, 0},
        {"delete at the cursor", "abcdef  ", 1, false, 0, "<del><del>", "adef    ", 1, 0},
        {"delete past the end", "abcd", 4, false, 0, "<del>", "abcd", 4, 0},
        // moving
        {"left and right", "abcd", 2, false, 0, "<left><left><left>X<right><right><right><right>", "Xbcd", 4, 0},
        {"home and end", "ab cd   ", 3, false, 0, "<home>X<end>Y", "Xb cdY  ", 6, 0},
        {"end of a full field", "abcd", 0, false, 0, "<end>", "abcd", 4, 0},
        {"end of a blank field", "    ", 3, false, 0, "<end>", "    ", 0, 0},
        {"ctrl-right by words", "one two  three ", 0, false, 0, "<cright>", "one two  three ", 4, 0},
        {"ctrl-right twice", "one two  three ", 0, false, 0, "<cright><cright>", "one two  three ", 9, 0},
        {"ctrl-right after the last word", "one two  three ", 9, false, 0, "<cright>", "one two  three ", 14, 0},
        {"ctrl-right beyond the text stays", "one      ", 6, false, 0, "<cright>", "one      ", 6, 0},
        {"ctrl-left by words", "one two  three ", 14, false, 0, "<cleft>", "one two  three ", 9, 0},
        {"ctrl-left from a word's middle", "one two  three ", 6, false, 0, "<cleft>", "one two  three ", 4, 0},
        {"ctrl-left to the start", "one two", 2, false, 0, "<cleft><cleft>", "one two", 0, 0},
        {"ctrl-end blanks the rest", "abcdef", 2, false, 0, "<cend>", "ab    ", 2, 0},
        // what ends an edit
        {"enter ends", "ab  ", 1, false, 0, "x<enter>y", "ax  ", 2, kKeyEnter},
        {"esc ends", "ab  ", 0, false, 0, "<esc>", "ab  ", 0, kKeyEsc},
        {"up ends with the option", "ab  ", 0, false, ext, "<up>", "ab  ", 0, kKeyUp},
        {"down ends", "ab  ", 0, false, ext, "<down>", "ab  ", 0, kExtendedKey + scan::Down},
        {"page down ends", "ab  ", 0, false, ext, "<pgdn>", "ab  ", 0, kKeyPageDown},
        {"an F key ends", "ab  ", 0, false, ext, "<f1>", "ab  ", 0, kExtendedKey + 59},
        {"without the option other keys are ignored", "ab  ", 0, false, 0, "<up><f1>x", "xb  ", 1, 0},
        {"editing keys never end", "ab  ", 1, false, ext, "<left><right><home><end><cleft><cright><del><ins>", "ab  ",
         2, 0},
        // input options
        {"capitals", "      ", 0, false, kFieldUpperCase, "aZ5 \x82", "AZ5 \x82 ", 5, 0},
        {"digits only", "      ", 0, false, kFieldDigitsOnly, "1a-.2 9", "129   ", 3, 0},
        {"digits only keeps what is there", "12.5-   ", 4, false, kFieldDigitsOnly, "x7", "12.57   ", 5, 0},
        // control and escape bytes typed into a field
        {"control bytes are ignored", "    ", 0, false, 0,
         "<tab><nul-ish>\x1a\x7f"
         "a",
         "a   ", 1, 0},
        {"a high character is typed", "    ", 0, false, 0, "<e-acute>", "\x82   ", 1, 0},
        {"a cursor past the field is brought back", "ab", 9, false, 0, "<bs>", "a ", 1, 0},
        {"a field of no width", "", 0, false, ext, "ab<bs><del><end><cright><cleft><cend><down>", "", 0, kKeyDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldEdit e{c.text, c.cursor, c.insert};
        int ended = 0;
        for (int key : Keys(c.keys)) {
            ended = FieldEditKey(e, key, c.options);
            // The script stops at the first ending key, so keys after it, like "y" after Enter,
            // are never applied.
            if (ended != 0) break;
        }
        EXPECT_EQ(e.text, c.wantText);
        // Every case checks that no key changed the field's width.
        EXPECT_EQ(e.text.size(), c.text.size());  // the text keeps its width
        EXPECT_EQ(e.cursor, c.wantCursor);
        EXPECT_EQ(ended, c.wantEnd);
    }
}

TEST(FieldEditKey, InsertStateToggles) {
    FieldEdit e{"    ", 0, false};
    EXPECT_EQ(FieldEditKey(e, kKeyInsert, 0), 0);
    EXPECT_TRUE(e.insert);
    EXPECT_EQ(FieldEditKey(e, kKeyInsert, 0), 0);
    EXPECT_FALSE(e.insert);
}

TEST(FieldEditor, EditsInPlaceAndReturnsTheEndingKey) {
    TestSession t;
    // A grey-on-black screen lets the test tell the field's 0x70 cells from those around it.
    t.console.setAttribute(0x07);
    t.console.clearScreen();
    std::string text = "hello     ";
    bool insert = false;
    // End moves the cursor to 5, just after "hello"; " World" overwrites, and only " Worl" fits
    // the 10-wide field. Insert then switches the state on, Down ends the edit, and the ten
    // characters of "never read" stay queued.
    t.keyboard.press(scan::End);
    t.keyboard.type(" World");
    t.keyboard.press(scan::Insert);
    t.keyboard.press(scan::Down);
    t.keyboard.type("never read");
    const int key = FieldEditor(t.s, text, 4, 21, 0x70, kFieldExtendedKeysEnd, insert);
    EXPECT_EQ(key, kKeyDown);
    EXPECT_EQ(text, "hello Worl");  // the field is 10 wide
    EXPECT_TRUE(insert);            // the Insert state goes back to the caller
    // row() is indexed from 0, so column 21 is index 20.
    EXPECT_EQ(t.row(4).substr(20, 10), "hello Worl");
    for (int col = 21; col <= 30; ++col) EXPECT_EQ(t.console.cell(4, col).attr, 0x70) << col;
    EXPECT_EQ(t.console.cell(4, 31).attr, 0x07);  // nothing beyond the field
    EXPECT_EQ(t.console.cell(4, 20).attr, 0x07);
    EXPECT_FALSE(t.console.cursorVisible());
    EXPECT_EQ(t.keyboard.pending(), 10u);  // the key that ended the edit was the last one taken
}

TEST(FieldEditor, StartsAtTheCursorGivenAndShowsControlBytesAsGlyphs) {
    TestSession t;
    // The field is 12 wide: nine characters, a bell byte and two blanks. From cursor 9 with Insert
    // on, X goes in before the bell and the last blank drops off, which moves the bell to index
    // 10, column 42.
    std::string text = std::string("C:\\BBS\\B.") + std::string(1, '\x07') + "  ";
    bool insert = true;
    t.keyboard.type("X\r");
    EXPECT_EQ(FieldEditor(t.s, text, 8, 32, 0x70, 0, insert, 9), kKeyEnter);
    EXPECT_EQ(text, "C:\\BBS\\B.X\x07 ");
    EXPECT_EQ(t.console.cell(8, 42).ch, 0x07);  // a bell byte in a field is drawn, not rung
    EXPECT_EQ(t.console.takeBells(), 0);
}

TEST(WaitConsoleKey, CharactersAndExtendedKeys) {
    TestSession t;
    t.keyboard.type("a\x1b\r\xe9");
    t.keyboard.press(scan::Up);
    t.keyboard.press(scan::Down);
    t.keyboard.press(117);
    // Plain characters keep their byte value; pressing 117 comes back as 373, so a pressed key is
    // returned offset by 256.
    const int want[] = {'a', 27, 13, 0xe9, 328, 336, 373};
    for (int w : want) EXPECT_EQ(WaitConsoleKey(t.s), w);
}

TEST(WaitConsoleKey, WaitsWithoutTheSessionsClockRules) {
    // No time limit, no inactivity limit: a key an hour later is simply the next key.
    TestSession t;
    // Ten seconds left and a remote session would end a session's wait under the usual rules; here
    // the key an hour later is still returned.
    t.s.time.secondsLeft = 10;
    t.s.door.localMode = false;
    t.clock.set(2026, 3, 5, 12 * 3600.0);
    t.keyboard.pressAt(t.clock.absolute() + 3600, "y");
    EXPECT_EQ(WaitConsoleKey(t.s), 'y');
    EXPECT_GE(t.clock.waited, 3600);
    EXPECT_TRUE(t.line.sent.empty());
    // No session end was started, so exitReason stays 0.
    EXPECT_EQ(t.s.ending.exitReason, 0);
}

TEST(WaitConsoleKey, HangupEndsTheProgram) {
    TestSession t;
    // The guard sets the hangup request for this test and clears it when the test's scope ends.
    struct Hangup {
        Hangup() { RequestHangupForTest(true); }
        ~Hangup() { RequestHangupForTest(false); }
    } hangup;
    EXPECT_EQ(t.runToExit([&] { WaitConsoleKey(t.s); }), 1);
    EXPECT_EQ(t.s.ending.exitStatus, 1);
    EXPECT_FALSE(t.s.ending.failureNote.empty());
    EXPECT_EQ(t.s.ending.exitReason, 0);  // no session end, no log
}

TEST(ConsolePause, InterruptibleByAKeyAndNotOtherwise) {
    TestSession t;
    // A key typed before an interruptible pause is dropped; the one arriving after 1 second ends
    // the 3-second pause and is used up.
    t.keyboard.type("q");  // typed before the pause: dropped
    t.keyboard.pressAt(t.clock.absolute() + 1, "k");
    const double start = t.clock.absolute();
    ConsolePause(t.s, 3, true);
    EXPECT_NEAR(t.clock.absolute() - start, 1, 0.01);
    EXPECT_EQ(t.keyboard.pending(), 0u);

    t.keyboard.pressAt(t.clock.absolute() + 1, "k");
    const double second = t.clock.absolute();
    // A pause that keys cannot interrupt runs its full 3 seconds and leaves the key queued.
    ConsolePause(t.s, 3, false);
    EXPECT_GE(t.clock.absolute() - second, 3);
    EXPECT_EQ(t.keyboard.pending(), 1u);  // the key waits for whoever reads next
}

}  // namespace
}  // namespace quill
