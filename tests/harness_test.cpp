// The harness itself, against a stand-in program whose output is known: the screen it reads back
// must be what a PC console would show.
#include <gtest/gtest.h>
#include <signal.h>

#include "harness.h"

namespace quill::e2e {
namespace {

DoorOptions Printing(const std::string& bytes, const std::string& thenRun = "") {
    DoorOptions o;
    o.binary = "/bin/sh";
    // printf's %b turns the escapes into bytes; the shell then optionally waits for a line.
    o.args = {"-c", "printf '%b' \"$0\"; " + thenRun, bytes};
    return o;
}

TEST(Harness, ReadsGlyphsColoursAndCursorAsAPcConsoleShowsThem) {
    GameDir dir;
    // Bright red on blue "A", default colours, a heart and a box corner (UTF-8), then yellow made by
    // bold brown, then the colours reset.
    Door d(dir, Printing("\\033[2;5H\\033[0;1;31;44mA\\033[0m\\342\\231\\245\\342\\225\\224"
                         "\\033[1;33mY\\033[0;36mc\\033[0m\\033[10;20H"));
    ASSERT_TRUE(d.waitExit(30)) << d.dump();
    EXPECT_EQ(d.exitCode(), 0);
    EXPECT_EQ(d.text(2, 5, 5), std::string("A\x03\xC9Yc"));
    Cell a = d.cell(2, 5);
    EXPECT_EQ(a.fg, 12);
    EXPECT_EQ(a.bg, 1);
    Cell heart = d.cell(2, 6);
    EXPECT_EQ(heart.fg, 7);  // after a reset the default colours read as grey on black
    EXPECT_EQ(heart.bg, 0);
    EXPECT_EQ(d.cell(2, 8).fg, 14);
    EXPECT_EQ(d.cell(2, 9).fg, 3);  // not bright once bold is off
    EXPECT_EQ(d.cell(1, 1).ch, ' ');
    EXPECT_EQ(d.cursor(), std::make_pair(10, 20));
}

TEST(Harness, ShowsACallersCodePage437AsAPcDoes) {
    Screen s(Screen::Encoding::Cp437);
    // Faces and suits (bytes 1 to 6), a box in high bytes, 0x9B and 0x90 (control codes to a
    // UTF-8 terminal, glyphs on a PC), bright red by bold, then CR LF and a backspace that act.
    s.write("\x1b[2;5H\x01\x02\x03\x04\x05\x06\xC9\xCD\xBB\x9B\x90\x1b[1;31m\xDB\x1b[0m\r\nA\x08" "B");
    EXPECT_EQ(s.text(2, 5, 12), std::string("\x01\x02\x03\x04\x05\x06\xC9\xCD\xBB\x9B\x90\xDB"));
    EXPECT_EQ(s.cell(2, 16).fg, 12);
    EXPECT_EQ(s.cell(2, 15).fg, 7);
    EXPECT_EQ(s.text(3, 1, 2), "B ");
    EXPECT_EQ(s.cursor(), std::make_pair(3, 2));
}

TEST(Harness, SendsKeysAndCollectsTheExitStatus) {
    GameDir dir;
    Door d(dir, Printing("ready\\n", "read line; echo \"got $line\"; exit 3"));
    ASSERT_TRUE(d.waitForText("ready", 30)) << d.dump();
    d.send("abc\r");
    ASSERT_TRUE(d.waitForText("got abc", 30)) << d.dump();
    ASSERT_TRUE(d.waitExit(30));
    EXPECT_EQ(d.exitCode(), 3);
}

TEST(Harness, KillsAChildThatDoesNotEnd) {
    GameDir dir;
    pid_t pid;
    {
        Door d(dir, Printing("", "exec sleep 600"));
        pid = d.pid();
        EXPECT_FALSE(d.waitExit(0.3));
    }
    EXPECT_NE(kill(pid, 0), 0);  // reaped: no such process any more
}

TEST(Harness, GameDirHoldsTheConfigurationAsFourteenCrLfLines) {
    ConfigLines cfg;
    cfg.handsPerDay = "7";
    GameDir dir(cfg);
    std::string text = dir.read("QUILL-DR.CFG");
    EXPECT_EQ(text.substr(0, 3), "1\r\n");
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 14u);
    EXPECT_NE(text.find("\r\n7\r\n2\r\n31\r\n"), std::string::npos);
    EXPECT_TRUE(dir.exists("QUILL-DR.SLB"));
}

}  // namespace
}  // namespace quill::e2e
