/*
 * Unit tests for the message compiler, the folder loader, the library image layout and the
 * generated constant names. Compiler cases compare source strings with expected byte strings built
 * from E, and error cases search the thrown text for both the line prefix and a key phrase. Image
 * checks decode the little-endian index fields with Le32At, and folder tests write real files into
 * a temporary directory.
 */
#include "tools/slb_source.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/fakes.h"

namespace quill {
namespace {

// The ESC byte, prefixed to expected codes such as E + "F\x0e".
const std::string E = "\x1b";

// The error text of compiling `source`, or "" when it compiles.
std::string CompileError(const std::string& source) {
    // Compile failures raised by Fail and by the length check are std::runtime_error, which is the
    // type caught here.
    try {
        CompileMessageSource(source);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

uint32_t Le32At(const std::string& image, size_t at) {
    uint32_t v = 0;
    // Reads four bytes low byte first, the order in which put32 writes them. Each byte goes
    // through unsigned char so values above 0x7F do not sign-extend.
    for (size_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(image[at + k])) << (8 * k);
    return v;
}

TEST(SlbSourceTest, CodesCompileToTheirBytes) {
    struct Case {
        std::string source, bytes;
    } cases[] = {
        {"{F 14}", E + "F\x0e"},
        {"{F 0}", E + "F0"},  // colour 0 is written as the character "0"
        {"{F 16}", E + "F\x10"},
        {"{B 7}", E + "B\x07"},
        {"{B 0}", E + "B0"},
        {"{ F 3 }", E + "F\x03"},
        {"{P 12,30}", E + "P\x0c\x1e"},
        {"{P 1, 64}", E + "P\x01@"},  // column 64 is the byte "@" but no field
        {"{J 5}", E + "J\x05"},
        {"{ESC}x", E + "x"},
        {"{CR}{LF}{BEL}", "\r\n\x07"},
        {"{#200}{#1}", "\xc8\x01"},
        {"{{F 1}", "{F 1}"},
        {"me{@}home", "me" + E + "@home"},
        {"@GAMENAME@ @~~BBS~~@", "@GAMENAME@ @~~BBS~~@"},
    };
    for (const Case& c : cases) EXPECT_EQ(CompileMessageSource(c.source), c.bytes) << c.source;
}

TEST(SlbSourceTest, TextIsTranslatedToCodePage437) {
    // Each UTF-8 character becomes a single CP437 byte, and the ASCII space passes through
    // unchanged.
    EXPECT_EQ(CompileMessageSource("é♥█░ ½"), "\x82\x03\xdb\xb0 \xab");
    EXPECT_EQ(CompileMessageSource("€"), "?");  // no byte for it
    EXPECT_EQ(CompileMessageSource("║{F 4}╚═"), "\xba" + E + "F\x04\xc8\xcd");
}

TEST(SlbSourceTest, LineBreaks) {
    struct Case {
        std::string source, bytes;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\n", "a"},          // the break at the very end is dropped
        {"a\n\n", "a\r\n"},    // only that one
        {"a\r\nb\r\n", "a\r\nb"},
        {"a\\\nb", "ab"},      // a backslash joins the lines
        {"a\\\r\nb", "ab"},
        {"a\\b", "a\\b"},      // elsewhere a backslash is text
    };
    for (const Case& c : cases) EXPECT_EQ(CompileMessageSource(c.source), c.bytes) << c.source;
}

TEST(SlbSourceTest, MistakesAreReportedWithTheirLine) {
    struct Case {
        std::string source, line, what;
    } cases[] = {
        {"ok\nok\n{Q}", "line 3", "unknown code"},
        {"ok\n{F 3", "line 2", "unclosed {"},
        {"{F 17}", "line 1", "out of range"},
        {"\n{B 8}", "line 2", "out of range"},
        {"{P 26,1}", "line 1", "out of range"},
        {"{P 3}", "line 1", "comma"},
        {"{J 0}", "line 1", "out of range"},
        {"{#256}", "line 1", "above 255"},
        {"{F x}", "line 1", "bad number"},
        {"x\n\n@GAMENAME is here", "line 3", "never closed"},
        {"a\\\nb\n@GAMENAME@ and @BBS", "line 3", "never closed"},
        {"mail me@home or @work", "line 1", "names no value"},
        {"@GAME\nNAME@", "line 1", "line break"},
        {"ab\n{ESC}F", "line 2", "cut short"},
        {"{#64}GAMENAME", "line 1", "never closed"},
    };
    // Both the "line N:" prefix and the phrase must appear, so a correct message reported on the
    // wrong line still fails.
    for (const Case& c : cases) {
        std::string error = CompileError(c.source);
        EXPECT_NE(error.find(c.line + ":"), std::string::npos) << c.source << " gave: " << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.source << " gave: " << error;
    }
    // The limit sits exactly at 32767 bytes; one more byte of text makes an error.
    EXPECT_NE(CompileError(std::string(32768, 'x')), "");
    EXPECT_EQ(CompileError(std::string(32767, 'x')), "");
}

TEST(SlbSourceTest, IndexLayoutCountsPositionsFromOne) {
    std::map<int, SourceMessage> lib;
    lib[1] = {"title", "abc"};
    lib[4] = {"a label of more than twenty", "hello"};
    const std::string image = BuildLibrary(lib);
    // Highest number 4 gives four 28-byte entries, followed by "abc" and "hello": 112 + 8 bytes.
    ASSERT_EQ(image.size(), 4u * 28u + 8u);
    EXPECT_EQ(Le32At(image, 0), 113u);  // just behind the index, counted from 1
    EXPECT_EQ(Le32At(image, 4), 3u);
    EXPECT_EQ(image.substr(8, 20), "title" + std::string(15, ' '));
    for (size_t n : {2u, 3u}) {  // missing numbers: empty texts inside the file
        EXPECT_EQ(Le32At(image, (n - 1) * 28 + 4), 0u) << n;
        // A missing number's position is where the next text would start, so it never points
        // outside the image.
        EXPECT_LE(Le32At(image, (n - 1) * 28), image.size()) << n;
    }
    EXPECT_EQ(Le32At(image, 3 * 28 + 4), 5u);
    // Positions are 1-based, hence the -1 before substr.
    EXPECT_EQ(image.substr(Le32At(image, 3 * 28) - 1, 5), "hello");
    EXPECT_EQ(image.substr(Le32At(image, 0) - 1, 3), "abc");
    EXPECT_EQ(image.substr(3 * 28 + 8, 20), std::string("a label of more than twenty").substr(0, 20));
    // An empty map has no highest number and yields an empty image.
    EXPECT_EQ(BuildLibrary({}), "");
}

TEST(SlbSourceTest, FolderNamesGiveNumbersAndLabels) {
    testing::TempDir dir;
    // The trailing line break is dropped, and the leading zeros of 007 give number 7.
    dir.write("007-closing-words.txt", "Bye @SYSOP@\n");
    dir.write("12.txt", "x");
    dir.write("notes.md", "not a message");
    dir.write("readme.txt", "no number: not a message");
    auto messages = LoadMessageFolder(dir.path());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.at(7).label, "closing-words");
    EXPECT_EQ(messages.at(7).text, "Bye @SYSOP@");
    EXPECT_EQ(messages.at(12).label, "");

    // The name 0012 parses to 12, which 12.txt already holds, so the whole load throws.
    dir.write("0012-again.txt", "y");
    EXPECT_THROW(LoadMessageFolder(dir.path()), std::runtime_error);
}

TEST(SlbSourceTest, FolderErrorsNameTheFileAndLine) {
    testing::TempDir dir;
    dir.write("003-cut.txt", "Your time was cut\nto @ADJ minutes.");
    try {
        LoadMessageFolder(dir.path());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("003-cut.txt: line 2:"), std::string::npos) << what;
    }
}

TEST(SlbSourceTest, TheShippedSourcesCompile) {
    // Any shipped source that fails to compile makes LoadMessageFolder throw, which fails the test
    // before the listed numbers are even checked.
    auto messages = LoadMessageFolder(std::string(QUILL_SOURCE_DIR) + "data/messages");
    for (int n : {1, 3, 9, 10, 11, 13, 15, 16, 17, 21}) EXPECT_TRUE(messages.count(n)) << "message " << n;
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(MessageNames, FromTheFileLabel) {
    EXPECT_EQ(MessageConstantName("carrier-lost"), "kMsgCarrierLost");
    EXPECT_EQ(MessageConstantName("title"), "kMsgTitle");
    EXPECT_EQ(MessageConstantName("drop-file-type"), "kMsgDropFileType");
    std::map<int, SourceMessage> messages;
    messages[21].label = "carrier-lost";
    messages[1].label = "title";
    // Header constants appear in ascending number even though 21 was set first.
    EXPECT_EQ(MessageNumbersHeader(messages).substr(MessageNumbersHeader(messages).find("constexpr")),
              "constexpr int kMsgTitle = 1;\nconstexpr int kMsgCarrierLost = 21;\n\n}  // namespace quill\n");
}

}  // namespace
}  // namespace quill
