/*
 * Tests TelnetFilter as bytes in and bytes out, with no I/O. A table of input cases runs each case
 * through a new filter, one input() call per chunk. Other tests check that every way of cutting
 * one stream into three gives the same result. They also check that an endless subnegotiation
 * swallows only itself, and that two filters answering each other fall silent. Output doubling,
 * random bytes and the announced options are covered too.
 */
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quill {
namespace {

using namespace std::string_literals;

// IAC <verb> <option> as bytes.
std::string Cmd(uint8_t verb, uint8_t option) {
    // The three bytes IAC, verb, option, each converted to char.
    return {static_cast<char>(telnet::kIac), static_cast<char>(verb), static_cast<char>(option)};
}
const std::string kIac = "\xff";
// Options the filter does not support, so any request for them is refused.
const uint8_t kTerminalType = 24;
const uint8_t kWindowSize = 31;

struct Fed {
    std::string out;
    std::string replies;
};

// One filter takes every chunk, so sequences split between calls are completed; the outputs are
// concatenated and the replies collect in r.replies.
Fed Feed(TelnetFilter& f, const std::vector<std::string>& chunks) {
    Fed r;
    for (const auto& c : chunks) r.out += f.input(c, r.replies);
    return r;
}

TEST(TelnetFilter, InputCases) {
    using telnet::kDo;
    using telnet::kDont;
    using telnet::kEcho;
    using telnet::kSuppressGoAhead;
    using telnet::kWill;
    using telnet::kWont;
    struct Case {
        const char* name;
        // Chunk boundaries are placed to split sequences at awkward points.
        std::vector<std::string> chunks;  // fed one call each
        std::string out;
        std::string replies;
    };
    // IAC SB, terminal type, a zero byte, "xterm", IAC SE.
    const std::string sbTtype = "\xff\xfa\x18\x00xterm\xff\xf0"s;
    const Case cases[] = {
        {"plain text", {"Hello, 1234 \x1b[A"}, "Hello, 1234 \x1b[A", ""},
        {"high bytes other than 0xFF", {"\x80\xb3\xfe"}, "\x80\xb3\xfe", ""},
        {"IAC IAC is one 0xFF", {"a\xff\xff" "b"}, "a\xff" "b", ""},
        {"IAC IAC split", {"a\xff", "\xff" "b"}, "a\xff" "b", ""},
        {"two doubled 0xFF", {"\xff\xff\xff\xff"}, "\xff\xff", ""},
        {"DO ECHO agreed", {Cmd(kDo, kEcho)}, "", Cmd(kWill, kEcho)},
        {"DO SUPPRESS-GO-AHEAD agreed", {Cmd(kDo, kSuppressGoAhead)}, "", Cmd(kWill, kSuppressGoAhead)},
        {"WILL SUPPRESS-GO-AHEAD agreed", {Cmd(kWill, kSuppressGoAhead)}, "", Cmd(kDo, kSuppressGoAhead)},
        {"DO of another option refused", {Cmd(kDo, kTerminalType)}, "", Cmd(kWont, kTerminalType)},
        {"WILL of another option refused", {Cmd(kWill, kWindowSize)}, "", Cmd(kDont, kWindowSize)},
        {"the caller may not echo", {Cmd(kWill, kEcho)}, "", Cmd(kDont, kEcho)},
        {"negotiation split in three", {"x\xff", "\xfd", "\x01y"}, "xy", Cmd(kWill, kEcho)},
        {"a request repeated is answered once", {Cmd(kDo, kEcho) + Cmd(kDo, kEcho), Cmd(kDo, kEcho)}, "",
         Cmd(kWill, kEcho)},
        {"a refusal repeated is answered once", {Cmd(kDo, kTerminalType), Cmd(kDo, kTerminalType)}, "",
         Cmd(kWont, kTerminalType)},
        {"WILL refusal repeated is answered once", {Cmd(kWill, kWindowSize) + Cmd(kWill, kWindowSize)}, "",
         Cmd(kDont, kWindowSize)},
        {"each change of state is answered", {Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDo, kEcho)}, "",
         Cmd(kWill, kEcho) + Cmd(kWont, kEcho) + Cmd(kWill, kEcho)},
        {"their side too", {Cmd(kWill, kSuppressGoAhead) + Cmd(kWont, kSuppressGoAhead)}, "",
         Cmd(kDo, kSuppressGoAhead) + Cmd(kDont, kSuppressGoAhead)},
        {"turning off what is off needs no answer", {Cmd(kDont, kEcho) + Cmd(kWont, kSuppressGoAhead)}, "", ""},
        {"DONT after a refusal needs no answer", {Cmd(kDo, kTerminalType), Cmd(kDont, kTerminalType)}, "",
         Cmd(kWont, kTerminalType)},
        {"subnegotiation removed", {"a" + sbTtype + "b"}, "ab", ""},
        {"subnegotiation split", {"a\xff", "\xfa\x18", "\x00xt", "erm\xff", "\xf0" "b"}, "ab", ""},
        {"doubled 0xFF inside a subnegotiation", {"\xff\xfa\x18\xff\xff\xff\xf0z"}, "z", ""},
        {"a command ends an unclosed subnegotiation", {"\xff\xfa\x18" "abc" + Cmd(kDo, kEcho) + "q"}, "q",
         Cmd(kWill, kEcho)},
        {"NOP, GA, AYT, DM, BRK removed", {"a\xff\xf1" "b\xff\xf9" "c\xff\xf6" "d\xff\xf2" "e\xff\xf3"}, "abcde", ""},
        {"a stray SE removed", {"a\xff\xf0" "b"}, "ab", ""},
        {"CR NUL is CR", {"a\r\0b"s}, "a\rb", ""},
        {"CR LF is CR", {"a\r\nb"}, "a\rb", ""},
        {"CR NUL split", {"a\r", "\0b"s}, "a\rb", ""},
        {"CR LF split", {"a\r", "\n", "b"}, "a\rb", ""},
        {"lone CR", {"a\rb\r"}, "a\rb\r", ""},
        {"CR CR LF", {"\r\r\n"}, "\r\r", ""},
        {"only the first NUL after CR goes", {"\r\0\0"s}, "\r\0"s, ""},
        {"LF and NUL alone stay", {"\n\0x"s}, "\n\0x"s, ""},
        {"a command between CR and LF", {"\r\xff\xf1\n"}, "\r", ""},
        {"CR then a doubled 0xFF keeps it", {"\r\xff\xff\n"}, "\r\xff\n", ""},
    };
    // Each case gets a new filter, so an option agreed in one case cannot silence an answer
    // expected in another.
    for (const auto& c : cases) {
        TelnetFilter f;
        Fed r = Feed(f, c.chunks);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.replies, c.replies) << c.name;
    }
}

// Everything the filter handles in one stream; however it is cut, the result is the same.
TEST(TelnetFilter, SplitAnywhereGivesTheSameResult) {
    // Covers a doubled IAC, CR NUL, CR LF, three negotiations, a subnegotiation holding a doubled
    // 0xFF, a NOP and a final lone CR.
    const std::string stream = "ab\xff\xff" "c\r\0d\r\ne\xff\xfd\x01\xff\xfb\x03\xff\xfd\x18"
                               "f\xff\xfa\x18\x00xt\xff\xff\xff\xf0g\xff\xf1h\r"s;
    TelnetFilter whole;
    Fed expected = Feed(whole, {stream});
    EXPECT_EQ(expected.out, "ab\xff" "c\rd\refgh\r");
    // Every cut pair with cut1 <= cut2 is tried, some giving empty chunks: 703 pairs for this
    // 36-byte stream.
    for (size_t cut1 = 0; cut1 <= stream.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 <= stream.size(); ++cut2) {
            TelnetFilter f;
            Fed r = Feed(f, {stream.substr(0, cut1), stream.substr(cut1, cut2 - cut1), stream.substr(cut2)});
            // ASSERT stops at the first cut that differs rather than reporting hundreds of
            // failures.
            ASSERT_EQ(r.out, expected.out) << cut1 << " " << cut2;
            ASSERT_EQ(r.replies, expected.replies) << cut1 << " " << cut2;
        }
    }
}

TEST(TelnetFilter, EndlessSubnegotiationSwallowsOnlyItself) {
    TelnetFilter f;
    std::string replies;
    // Everything after IAC SB is skipped, so only "before" comes out.
    EXPECT_EQ(f.input("before\xff\xfa\x18", replies), "before");
    const std::string chunk(4096, 'x');
    std::string leaked;
    // 256 chunks of 4096 bytes are all subnegotiation content and produce no output.
    for (int i = 0; i < 256; ++i) leaked += f.input(chunk, replies);  // 1 MB
    EXPECT_EQ(leaked, "");
    // IAC SE ends the subnegotiation, and the bytes after it are data again.
    EXPECT_EQ(f.input("\xff\xf0" "after", replies), "after");
    EXPECT_EQ(replies, "");
}

// Two ends with this policy, each sending the other's answers back, fall silent at once;
// so does a peer that asks again every time it is refused.
TEST(TelnetFilter, AnswersNeverLoop) {
    using telnet::kDo;
    using telnet::kWill;
    TelnetFilter a, b;
    std::string toB;
    // Option 0 and the two unsupported options are refused; echo and suppress-go-ahead are agreed
    // to.
    for (uint8_t option : {uint8_t{0}, telnet::kEcho, telnet::kSuppressGoAhead, kTerminalType, kWindowSize}) {
        std::string ignored = a.input(Cmd(kDo, option) + Cmd(kWill, option), toB);
        EXPECT_EQ(ignored, "");
    }
    int rounds = 0;
    // The cap of 10 rounds keeps a looping exchange from hanging the test.
    while (!toB.empty() && rounds < 10) {
        std::string toA;
        EXPECT_EQ(b.input(toB, toA), "");
        toB.clear();
        EXPECT_EQ(a.input(toA, toB), "");
        ++rounds;
    }
    EXPECT_TRUE(toB.empty());
    // Trace: b answers a's WILL ECHO with DONT ECHO, a agrees with WONT ECHO, and b, having
    // refused already, says nothing. That makes two rounds.
    EXPECT_LE(rounds, 2);

    TelnetFilter c;
    std::string replies;
    std::string request = Cmd(kDo, kTerminalType);
    int answers = 0;
    // A peer repeating a refused request gets an answer only the first time.
    for (int i = 0; i < 10; ++i) {
        replies.clear();
        c.input(request, replies);
        if (!replies.empty()) ++answers;
    }
    EXPECT_EQ(answers, 1);
}

TEST(TelnetFilter, OutputDoublesIac) {
    EXPECT_EQ(TelnetFilter::output(""), "");
    EXPECT_EQ(TelnetFilter::output("plain\r\n"), "plain\r\n");
    EXPECT_EQ(TelnetFilter::output("a\xff" "b\xff"), "a\xff\xff" "b\xff\xff");
    // Each 0xFF is doubled on its own, so two become four.
    EXPECT_EQ(TelnetFilter::output("\xff\xff"), "\xff\xff\xff\xff");
}

TEST(TelnetFilter, RandomBytes) {
    // The fixed seed makes every run see the same bytes.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 300);
    for (int run = 0; run < 500; ++run) {
        std::string data;
        int n = length(gen);
        for (int i = 0; i < n; ++i) data += static_cast<char>(byte(gen));

        // Anything at all: no more out than in, and only whole answers.
        TelnetFilter f;
        std::string replies;
        std::string out = f.input(data, replies);
        // The filter only drops or keeps bytes, so its output can never be longer than its input.
        EXPECT_LE(out.size(), data.size());
        // Every answer is three bytes: IAC, then a verb from WILL to DONT, then the option.
        ASSERT_EQ(replies.size() % 3, 0u);
        for (size_t i = 0; i < replies.size(); i += 3) {
            EXPECT_EQ(static_cast<uint8_t>(replies[i]), telnet::kIac);
            EXPECT_GE(static_cast<uint8_t>(replies[i + 1]), telnet::kWill);
        }

        // Text the door sends comes back unchanged through a filter, when it has no CR.
        std::string text;
        // A CR is taken out, because a NUL or LF after it would be dropped on the way back and the
        // text would differ.
        for (char ch : data)
            if (ch != '\r') text += ch;
        TelnetFilter g;
        std::string none;
        // With every 0xFF doubled, no command can form, so the text comes back unchanged and
        // nothing is answered.
        EXPECT_EQ(g.input(TelnetFilter::output(text), none), text);
        EXPECT_EQ(none, "");
    }
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(TelnetFilter, AnnouncedOptionsAreNotAnsweredAgain) {
    TelnetFilter f;
    // IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD, IAC DO SUPPRESS-GO-AHEAD.
    EXPECT_EQ(f.announce(), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03");
    std::string replies;
    // A client agreeing to what was announced gets no answer; one turning echo off does.
    EXPECT_EQ(f.input("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03k", replies), "k");
    EXPECT_EQ(replies, "");
    // DONT ECHO turns off an option counted as on, so it must be agreed to with WONT ECHO.
    EXPECT_EQ(f.input("\xff\xfe\x01", replies), "");
    EXPECT_EQ(replies, "\xff\xfc\x01");
}

}  // namespace
}  // namespace quill
