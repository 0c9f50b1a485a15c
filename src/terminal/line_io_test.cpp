#include "terminal/line_io.h"

#include <gtest/gtest.h>

#include "door/command_line.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

TEST(Utf8Caller, GlyphsGoOutAsUtf8AndControlsAsTheyAre) {
    // A heart (byte 3), a box corner (0xC9) and a block (0xDB) between colour and cursor codes.
    EXPECT_EQ(Cp437StreamToUtf8("\x1b[1;31m\x03\x1b[2;5H\xC9\xDB\r\n\x07"),
              "\x1b[1;31m\u2665\x1b[2;5H\u2554\u2588\r\n\x07");
    EXPECT_EQ(Cp437StreamToUtf8("plain text"), "plain text");
}

TEST(Utf8Caller, InputCharactersBecomeTheirByteAlsoWhenCutBetweenReads) {
    struct Case {
        std::vector<std::string> reads;
        std::string bytes;
    };
    const Case cases[] = {
        {{"abc\r"}, "abc\r"},
        {{"\xC3\xA9"}, "\x82"},                     // é
        {{"\xC3", "\xA9x"}, "\x82x"},               // é cut after its first byte
        {{"\xE2\x99", "\xA5"}, "\x03"},             // ♥ cut after two of three bytes
        {{"\xE2\x82\xAC"}, "?"},                    // € has no byte in code page 437
    };
    for (const Case& c : cases) {
        std::string partial, got;
        for (const std::string& r : c.reads) got += Utf8StreamToCp437(partial, r);
        EXPECT_EQ(got, c.bytes);
        EXPECT_TRUE(partial.empty());
    }
}

TEST(Utf8Caller, TheWordTurnsTheTranslationOnForTheSession) {
    TestSession t;
    t.makeRemote();
    t.s.door.commandLine = ParseCommandTail("FOSSIL UTF8");
    SendText(t.s, "\x04\x05");
    EXPECT_EQ(t.line.sent, "\u2666\u2663");
    t.line.receive("\xC3\xA9!");
    std::string got;
    while (ByteReady(t.s)) got += static_cast<char>(ReadByte(t.s));
    EXPECT_EQ(got, "\x82!");

    TestSession plain;
    plain.makeRemote();
    SendText(plain.s, "\x04\x05");
    EXPECT_EQ(plain.line.sent, "\x04\x05");
}

}  // namespace
}  // namespace quill
