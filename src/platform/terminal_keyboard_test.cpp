#include "platform/terminal_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quill {
namespace {

std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

using Keys = std::vector<std::string>;

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
    struct Case {
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        // plain characters, Enter, Backspace as most terminals send it
        {"aZ5 ", {"a", "Z", "5", " "}},
        {"\r", {"\r"}},
        {"\x7f", {"\b"}},
        {"\b", {"\b"}},
        {"\x03\t", {"\x03", "\t"}},
        // F1-F4: xterm, vt220/rxvt, the Linux console
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", {Scan(59), Scan(60), Scan(61), Scan(62)}},
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {Scan(59), Scan(60), Scan(61), Scan(62)}},
        {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {Scan(59), Scan(60), Scan(61), Scan(62), Scan(63)}},
        // F5-F10
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {Scan(63), Scan(64), Scan(65), Scan(66), Scan(67), Scan(68)}},
        // modifiers: Shift, Ctrl, Alt
        {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;2S", {Scan(84), Scan(95), Scan(106), Scan(87)}},
        {"\x1b[15;2~\x1b[21;2~", {Scan(88), Scan(93)}},
        {"\x1b[17;5~\x1b[21;5~", {Scan(99), Scan(103)}},
        {"\x1b[18;3~\x1b[21;3~", {Scan(110), Scan(113)}},
        {"\x1b[19;7~", {Scan(111)}},             // Ctrl-Alt: Alt wins
        {"\x1b[20;9~", {Scan(112)}},             // Meta counts as Alt
        {"\x1bO2P\x1bO5S", {Scan(84), Scan(97)}},  // older xterm
        {"\x1b[25~\x1b[26~\x1b[28~\x1b[34~", {Scan(84), Scan(85), Scan(86), Scan(91)}},  // Linux console Shift-F
        // cursor keys, normal and application mode
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {Scan(72), Scan(80), Scan(77), Scan(75)}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {Scan(72), Scan(80), Scan(77), Scan(75)}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {Scan(71), Scan(79), Scan(71), Scan(79)}},
        {"\x1b[1;2A\x1b[1;2D", {Scan(72), Scan(75)}},       // Shift leaves them alone
        {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", {Scan(115), Scan(116), Scan(119), Scan(117)}},
        // the editing keys
        {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
         {Scan(71), Scan(82), Scan(83), Scan(79), Scan(73), Scan(81), Scan(71), Scan(79)}},
        {"\x1b[5;5~\x1b[6;5~\x1b[3;2~", {Scan(132), Scan(118), Scan(83)}},
        {"\x1b[Z", {Scan(15)}},  // Shift-Tab
        // Alt and a letter, either case
        {"\x1bq\x1bw\x1b" "e\x1br\x1bt\x1by\x1bu\x1bi\x1bo\x1bp",
         {Scan(16), Scan(17), Scan(18), Scan(19), Scan(20), Scan(21), Scan(22), Scan(23), Scan(24), Scan(25)}},
        {"\x1b" "a\x1bs\x1b" "d\x1b" "f\x1bg\x1bh\x1bj\x1bk\x1bl",
         {Scan(30), Scan(31), Scan(32), Scan(33), Scan(34), Scan(35), Scan(36), Scan(37), Scan(38)}},
        {"\x1bz\x1bx\x1b" "c\x1bv\x1b" "b\x1bn\x1bm", {Scan(44), Scan(45), Scan(46), Scan(47), Scan(48), Scan(49), Scan(50)}},
        {"\x1bK", {Scan(37)}},
        {"\x1bO", {Scan(24)}},  // Alt-O when nothing follows
        // the keypad in application mode
        {"\x1bOM\x1bOp\x1bOy\x1bOk", {"\r", "0", "9", "+"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.bytes));
        EXPECT_EQ(KeyDecoder::DecodeAll(t.bytes), t.keys);
    }
}

TEST(KeyDecoder, CtrlWithTheEditingKeysOnEveryTerminal) {
    // The field editor moves by words with Ctrl-Left and Ctrl-Right and blanks the rest of a field
    // with Ctrl-End, however the sysop's terminal spells them.
    struct Case {
        const char* terminal;
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"xterm", "\x1b[1;5D\x1b[1;5C\x1b[1;5F", {Scan(115), Scan(116), Scan(117)}},
        {"xterm, application mode", "\x1bO5D\x1bO5C\x1bO5F", {Scan(115), Scan(116), Scan(117)}},
        {"xterm, Ctrl-Shift", "\x1b[1;6D\x1b[1;6C\x1b[1;6F", {Scan(115), Scan(116), Scan(117)}},
        {"vt220 keypad End", "\x1b[4;5~\x1b[8;5~", {Scan(117), Scan(117)}},
        {"rxvt", "\x1bOd\x1bOc\x1b[8^", {Scan(115), Scan(116), Scan(117)}},
        {"rxvt, Ctrl-Shift End", "\x1b[8@", {Scan(117)}},
        {"modifier alone", "\x1b[5D\x1b[5C\x1b[5F", {Scan(115), Scan(116), Scan(117)}},
        // the same keys without Ctrl stay the plain keys
        {"rxvt, Shift", "\x1b[d\x1b[c\x1b[8$\x1b[7$", {Scan(75), Scan(77), Scan(79), Scan(71)}},
        {"rxvt, Ctrl-Home, Ctrl-PgUp, Ctrl-PgDn", "\x1b[7^\x1b[5^\x1b[6^", {Scan(119), Scan(132), Scan(118)}},
        {"rxvt, Ctrl-F1 and Shift-F5", "\x1b[11^\x1b[15$", {Scan(94), Scan(88)}},
        // keys the PC's keyboard service has no code for are dropped, not taken for others
        {"rxvt, Ctrl-Up, Ctrl-Down, Ctrl-Delete", "\x1bOa\x1bOb\x1b[3^x", {"x"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.terminal);
        EXPECT_EQ(KeyDecoder::DecodeAll(t.bytes), t.keys);
    }
}

TEST(KeyDecoder, EscapeAloneIsTheEscKey) {
    EXPECT_EQ(KeyDecoder::DecodeAll("\x1b"), Keys{"\x1b"});
    EXPECT_EQ(KeyDecoder::DecodeAll("\x1b\x1b"), (Keys{"\x1b", "\x1b"}));
    EXPECT_EQ(KeyDecoder::DecodeAll("\x1b\x1b[A"), (Keys{"\x1b", Scan(72)}));

    KeyDecoder d;
    d.feed(27);
    EXPECT_TRUE(d.midSequence());
    EXPECT_FALSE(d.hasKey());  // not before it is known that nothing follows
    d.expire();
    EXPECT_EQ(d.takeKey(), "\x1b");
    EXPECT_FALSE(d.midSequence());
    EXPECT_EQ(d.takeKey(), "");
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    struct Case {
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"a\x1b[99~b", {"a", "b"}},
        {"a\x1b[23~\x1b[24~b", {"a", "b"}},           // F11 and F12: the PC's keyboard service has none
        {"\x1b[?1;2c", {}},                           // a terminal's answer
        {"\x1b[<0;10;5M", {}},                        // a mouse report
        {"\x1b[200~hi\x1b[201~", {"h", "i"}},        // pasted text keeps its characters
        {"\x1b[1;3A\x1b[3;5~\x1b[2;3~", {}},          // no code without the enhanced keyboard
        {"\x1b[[Z\x1b[I\x1b[O", {}},
        {"\x1b[" + std::string(100, '1') + "~x", {"x"}},
        {"\x1b[1;5" + std::string(40, ';') + "Ax", {"x"}},
        {"\x1b" "1\x1b-\x1b\x7f" "z", {"z"}},          // Alt with a key that has no code
        {"\x1b[", {}},                                // cut short
        {"\x1b[1;", {}},
        {"\x1b[[", {}},
        {"\x1b[1\ry", {"\r", "y"}},                   // a control byte ends a sequence and counts
        {"\x1b[2\x1bOP", {Scan(59)}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.bytes));
        EXPECT_EQ(KeyDecoder::DecodeAll(t.bytes), t.keys);
    }
}

TEST(KeyDecoder, NulAndHighBytes) {
    struct Case {
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        {std::string("a\0b", 3), {"a", "b"}},
        {std::string("\0\0", 2), {}},
        {"\x80\xff\xc0", {"\x80", "\xff", "\xc0"}},      // never UTF-8: single bytes
        {"\xc3\xa9\xc3\x9c", {"\x82", "\x9a"}},          // e acute and U umlaut typed in UTF-8
        {"\xe2\x96\x91", {"\xb0"}},                      // a box-drawing shade
        {"\xe2\x82\xac", {}},                            // the euro sign has no byte: dropped
        {"\xe2\x99\xa5", {}},                            // nor does a heart, which would be Ctrl-C
        {"\xc3" "A", {"\xc3", "A"}},                     // a broken character passes byte by byte
        {"\xe2\x96", {"\xe2", "\x96"}},                  // cut short
        {"\xed\xa0\x80", {"\xed", "\xa0", "\x80"}},      // a surrogate is not a character
        {"\xc3\x1b[A", {"\xc3", Scan(72)}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.bytes));
        EXPECT_EQ(KeyDecoder::DecodeAll(t.bytes), t.keys);
    }
}

TEST(KeyDecoder, PastedTextArrivesKeyByKey) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += static_cast<char>(i % 13 == 12 ? '\r' : 'A' + i % 26);
    Keys want;
    for (char c : text) want.emplace_back(1, c);
    EXPECT_EQ(KeyDecoder::DecodeAll(text), want);
}

// ------------------------------------------------------------------------------------------
// Reading a descriptor

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void put(const std::string& bytes) const { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void closeWrite() {
        ::close(fds[1]);
        fds[1] = -1;
    }
};

TEST(TerminalKeyboard, ReadsOneKeyAtATime) {
    Pipe p;
    TerminalKeyboard kb(p.fds[0]);
    EXPECT_EQ(kb.readKey(), "");  // nothing typed: returns at once
    p.put("ab\x1b[A\x1bOP\x7f");
    EXPECT_EQ(kb.readKey(), "a");
    EXPECT_EQ(kb.readKey(), "b");
    EXPECT_EQ(kb.readKey(), Scan(72));
    EXPECT_EQ(kb.readKey(), Scan(59));
    EXPECT_EQ(kb.readKey(), "\b");
    EXPECT_EQ(kb.readKey(), "");
    EXPECT_EQ(kb.pollFd(), p.fds[0]);
}

TEST(TerminalKeyboard, KeysNotYetReadStayInTheTerminalsQueue) {
    // The door waits on the descriptor between keys, so what it has not taken must keep it readable.
    Pipe p;
    TerminalKeyboard kb(p.fds[0]);
    p.put("xy");
    EXPECT_EQ(kb.readKey(), "x");
    char b = 0;
    ASSERT_EQ(::read(p.fds[0], &b, 1), 1);
    EXPECT_EQ(b, 'y');
}

TEST(TerminalKeyboard, LoneEscapeAndSequencesArrivingInPieces) {
    Pipe p;
    TerminalKeyboard kb(p.fds[0], 20);
    p.put("\x1b");
    EXPECT_EQ(kb.readKey(), "\x1b");  // after the short wait
    EXPECT_EQ(kb.readKey(), "");

    // The rest of a sequence that comes within the wait completes it.
    TerminalKeyboard patient(p.fds[0], 5000);
    p.put("\x1b[");
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.put("15~");
    });
    EXPECT_EQ(patient.readKey(), Scan(63));
    later.join();
}

TEST(TerminalKeyboard, EndOfInputEndsReading) {
    Pipe p;
    TerminalKeyboard kb(p.fds[0]);
    p.put("q\x1b");
    p.closeWrite();
    EXPECT_EQ(kb.readKey(), "q");
    EXPECT_FALSE(kb.hungUp());  // keys before the end are still delivered
    EXPECT_EQ(kb.readKey(), "\x1b");
    EXPECT_EQ(kb.readKey(), "");
    EXPECT_TRUE(kb.hungUp());
    EXPECT_EQ(kb.pollFd(), -1);  // nobody waits on a dead terminal
    EXPECT_EQ(kb.readKey(), "");
}

TEST(TerminalKeyboard, TerminalHangUpEndsReading) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    TerminalKeyboard kb(slave);
    EXPECT_EQ(kb.readKey(), "");
    EXPECT_FALSE(kb.hungUp());
    ::close(master);
    EXPECT_EQ(kb.readKey(), "");
    EXPECT_TRUE(kb.hungUp());
    EXPECT_EQ(kb.pollFd(), -1);
    ::close(slave);
}

TEST(TerminalKeyboard, RawModeWhileItLivesAndTheOldModesAfter) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);
    auto sameModes = [&] {
        termios now{};
        ::tcgetattr(slave, &now);
        return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag;
    };
    {
        TerminalKeyboard kb(slave);
        termios raw{};
        ASSERT_EQ(::tcgetattr(slave, &raw), 0);
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
        // Enter stays CR, Ctrl-C is a key, no line has to be finished first.
        ASSERT_EQ(::write(master, "\r\x03z", 3), 3);
        std::string keys;
        for (int i = 0; i < 200 && keys.size() < 3; ++i) {
            keys += kb.readKey();
            if (keys.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(keys, "\r\x03z");
    }
    EXPECT_TRUE(sameModes());

    // Also when an exception leaves the scope that held it.
    try {
        TerminalKeyboard kb(slave);
        EXPECT_FALSE(sameModes());
        throw std::runtime_error("carrier lost");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(sameModes());
    ::close(master);
    ::close(slave);
}

}  // namespace
}  // namespace quill
