// Several nodes sharing one game directory: one caller plays on one node at a time.
#include <gtest/gtest.h>
#include <signal.h>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {

namespace {

ConfigLines TwoNodes() {
    ConfigLines cfg;
    cfg.multiNode = "Y";
    cfg.handsPerDay = "10";
    return cfg;
}

DoorOptions AtNoon(const std::string& seed) {
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    o.seed = seed;
    return o;
}

// Node B is started for the caller who is at node A's table: B says so and goes back to the BBS
// without touching the record. A plays on and keeps every hand; after A has gone, by a normal end
// or by being killed, the caller is let in again.
TEST(ProgramNodes, TheSameCallerOnASecondNodeIsSentBackAndNothingIsLost) {
    GameDir dir(TwoNodes());
    Door a(dir, AtNoon("1111"));
    ASSERT_TRUE(PassAnyKey(a)) << a.dump();
    ASSERT_TRUE(EnterTable(a)) << a.dump();
    ASSERT_TRUE(a.waitForTextAt(6, 17, "01 OF 10", 15)) << a.dump();
    ASSERT_TRUE(Deal(a, 1)) << a.dump();

    {
        Door b(dir, AtNoon("2222"));
        ASSERT_TRUE(PassAnyKey(b)) << b.dump();
        ASSERT_TRUE(b.cycleUntil({"S"}, [&] { return b.contains("On Another Node Right Now."); }, 60, 1.0))
            << b.dump();
        ASSERT_TRUE(b.waitExit(30)) << b.dump();
        EXPECT_EQ(b.exitCode(), 0);
    }
    LogLines log = ReadLog(dir);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[2].substr(10), " Playing On Another Node");

    ASSERT_TRUE(Deal(a, 2)) << a.dump();
    const long long bankroll = Bankroll(a);
    a.send("Q");
    ASSERT_TRUE(a.waitForTextAt(23, 43, "Quit Game", 15)) << a.dump();
    a.send("Y");
    ASSERT_TRUE(AnswerNoUntilExit(a)) << a.dump();
    auto players = ReadPlayerFile(dir);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].monthlyScore, bankroll * 10000);
    EXPECT_EQ(players[0].handsLeft, 8);  // two hands played; the third, prepared, given back

    // A node that dies while its caller plays leaves no lock behind.
    {
        Door c(dir, AtNoon("3333"));
        ASSERT_TRUE(PassAnyKey(c)) << c.dump();
        ASSERT_TRUE(EnterTable(c)) << c.dump();
        ASSERT_TRUE(c.waitForTextAt(6, 17, "03 OF 10", 15)) << c.dump();
        ::kill(c.pid(), SIGKILL);
        ASSERT_TRUE(c.waitExit(10));
    }
    Door d(dir, AtNoon("4444"));
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(EnterTable(d)) << d.dump();
    ASSERT_TRUE(d.waitForTextAt(6, 17, "03 OF 10", 15)) << d.dump();
    EXPECT_EQ(Bankroll(d), bankroll);
}

}  // namespace
}  // namespace quill::e2e
