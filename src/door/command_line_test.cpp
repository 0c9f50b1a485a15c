/*
 * Table-driven tests of ParseCommandLine and ParseCommandTail. Each row gives the arguments and
 * the fields expected, and SCOPED_TRACE prints the arguments of a failing row.
 */
#include "door/command_line.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(CommandLineWords, FoundAnywhereAfterPathsAndSettingsAreTakenOut) {
    struct Case {
        std::vector<std::string> args;
        bool setup, edit, local, usage, fossil, split, alias, telnet;
        const char* dropFile;
    };
    // SETUPX and xxlocalfossilsplitxx match by substring. --help x is no help because the tail is
    // not that word alone. DOS switches like /split stay words and still match. A path is removed
    // before the search, so ./edit/DOOR32.SYS ? asks for help while its folder words count for
    // nothing.
    const Case cases[] = {
        {{"local"}, false, false, true, false, false, false, false, false, ""},
        {{"SETUPX"}, true, false, false, false, false, false, false, false, ""},
        {{"?"}, false, false, false, true, false, false, false, false, ""},
        {{"  ?"}, false, false, false, true, false, false, false, false, ""},
        {{"-h"}, false, false, false, true, false, false, false, false, ""},
        {{"--help"}, false, false, false, true, false, false, false, false, ""},
        {{"--help", "x"}, false, false, false, false, false, false, false, false, ""},
        {{"LOCAL", "?"}, false, false, true, false, false, false, false, false, ""},
        {{"xxlocalfossilsplitxx"}, false, false, true, false, true, true, false, false, ""},
        {{"/split", "LOCAL", "/fossil", "/alias"}, false, false, true, false, true, true, true, false, ""},
        // A path names the drop file; the words in it count for nothing.
        {{"/bbs/local/setup/node1/door.sys"}, false, false, false, false, false, false, false, false,
         "/bbs/local/setup/node1/door.sys"},
        {{"FOSSIL", "/sbbs/node3/", "telnet"}, false, false, false, false, true, false, false, true, "/sbbs/node3/"},
        {{"./edit/DOOR32.SYS", "?"}, false, false, false, true, false, false, false, false, "./edit/DOOR32.SYS"},
        {{"NODE=4", "SOCKET=7", "CONNECT=6000"}, false, false, false, false, false, false, false, false, ""},
    };
    // Every field is checked on every row, so a row's false values are expectations too.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.setup, c.setup);
        EXPECT_EQ(cl.edit, c.edit);
        EXPECT_EQ(cl.local, c.local);
        EXPECT_EQ(cl.usage, c.usage);
        EXPECT_EQ(cl.fossil, c.fossil);
        EXPECT_EQ(cl.split, c.split);
        EXPECT_EQ(cl.alias, c.alias);
        EXPECT_EQ(cl.telnet, c.telnet);
        EXPECT_EQ(cl.dropFile, c.dropFile);
    }
}

TEST(CommandLineSettings, NodeSocketAndConnect) {
    struct Case {
        std::vector<std::string> args;
        const char* node;
        bool socketGiven;
        int socket;
        bool connectGiven;
        const char* host;
        int port;
    };
    // Rows without SOCKET= or CONNECT= expect socket -1 and port 0, the values CommandLine starts
    // with. SOCKET=abc and SOCKET=-1 both give -1, since neither is all digits.
    const Case cases[] = {
        {{"node=3", "socket=5"}, "3", true, 5, false, "", 0},
        {{"SOCKET=-1"}, "", true, -1, false, "", 0},
        {{"SOCKET=abc"}, "", true, -1, false, "", 0},
        {{"CONNECT=6021"}, "", false, -1, true, "127.0.0.1", 6021},
        {{"Connect=localhost:7000"}, "", false, -1, true, "localhost", 7000},
        {{"CONNECT=:7000"}, "", false, -1, true, "127.0.0.1", 7000},
        {{"CONNECT=99999"}, "", false, -1, true, "127.0.0.1", 0},
        {{"NODE= 12 "}, "12", false, -1, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.node, c.node);
        EXPECT_EQ(cl.socketGiven, c.socketGiven);
        EXPECT_EQ(cl.socket, c.socket);
        EXPECT_EQ(cl.connectGiven, c.connectGiven);
        EXPECT_EQ(cl.connectHost, c.host);
        EXPECT_EQ(cl.connectPort, c.port);
        // Settings never reach the word tail.
        EXPECT_TRUE(cl.tail.empty()) << cl.tail;
    }
}

TEST(CommandLineMonitor, TheWordAndTheNodeAfterIt) {
    struct Case {
        std::vector<std::string> args;
        bool monitor;
        const char* node;
    };
    // In MONITOR NODE=5 the node comes from the setting, because NODE=5 is no word. 2 MONITOR has
    // nothing after MONITOR and no NODE=, so the node is empty. A path holding monitor is removed
    // before the search.
    const Case cases[] = {
        {{"MONITOR"}, true, ""},
        {{"monitor", "3"}, true, "3"},
        {{"/monitor", "12"}, true, "12"},
        {{"MONITOR", "NODE=5"}, true, "5"},     // the node as a setting
        {{"NODE=5", "MONITOR", "2"}, true, "2"},  // the word after MONITOR wins
        {{"2", "MONITOR"}, true, ""},           // a word before it is no node
        {{"/bbs/monitor/door.sys", "FOSSIL"}, false, ""},
        {{"FOSSIL", "NODE=4"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.monitor, c.monitor);
        EXPECT_EQ(cl.monitorNode, c.node);
    }
}

TEST(CommandLineTail, SplitAtBlanksLikeArguments) {
    // Blanks only separate arguments, so doubled and leading blanks vanish. The path and the
    // setting are taken out, which leaves the tail as FOSSIL SPLIT.
    CommandLine cl = ParseCommandTail("  fossil  /bbs/node1/door.sys NODE=1 split");
    EXPECT_EQ(cl.tail, "FOSSIL SPLIT");
    EXPECT_EQ(cl.dropFile, "/bbs/node1/door.sys");
    EXPECT_EQ(cl.node, "1");
    EXPECT_TRUE(cl.fossil);
    EXPECT_TRUE(cl.split);
}

}  // namespace
}  // namespace quill
