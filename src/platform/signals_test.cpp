#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace quill {
namespace {

// Runs `body` in a child process with the door's handlers installed and returns its wait status.
int InChild(const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // a signal that dumps core leaves no file behind
        InstallSignalHandlers();
        body();
        ::_exit(100);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(Signals, HangupTerminationAndInterruptOnlyEndTheSessionLater) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const int status = InChild([&] {
            ::raise(sig);
            ::_exit(HangupRequested() ? 0 : 1);
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A hang-up that comes just before the door starts to wait still ends the wait: the signal leaves a
// byte that the clock's poll sees, and the wait takes it away again.
TEST(Signals, ASignalBeforeTheWaitStillWakesIt) {
    for (int sig : {SIGHUP, SIGWINCH}) {
        SCOPED_TRACE(sig);
        const int status = InChild([&] {
            ::raise(sig);
            pollfd p{SignalWakeFd(), POLLIN, 0};
            if (SignalWakeFd() < 0 || ::poll(&p, 1, 0) != 1) ::_exit(1);  // the signal left its byte
            SystemClock clock;
            clock.waitForInput(600, {});  // returns at once: the byte is waiting
            if (::poll(&p, 1, 0) != 0) ::_exit(2);                           // and was taken away
            ::_exit(0);
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A signal that ends the program at once first gives the sysop's terminal back (its screen and
// its modes), then ends the program as it would have without the handler.
TEST(Signals, FatalSignalsGiveTheTerminalBackFirst) {
    struct Case {
        const char* name;
        int sig;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"abort", SIGABRT, [] { std::abort(); }},
        {"quit", SIGQUIT, [] { ::raise(SIGQUIT); }},
        {"user signal sent by another process", SIGUSR1, [] { ::kill(::getpid(), SIGUSR1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        int master = -1, slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios cooked{};
        ASSERT_EQ(::tcgetattr(slave, &cooked), 0);
        ASSERT_TRUE(cooked.c_lflag & ICANON);

        const int status = InChild([&] {
            termios raw = cooked;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            ::tcsetattr(slave, TCSANOW, &raw);
            KeepModesForFatalSignal(slave, &cooked);
            KeepScreenRestoreForFatalSignal(pipeFds[1], "given back");
            c.end();
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.sig);

        ::close(pipeFds[1]);
        char buf[64] = {};
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "given back");
        termios after{};
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_TRUE(after.c_lflag & ICANON);
        EXPECT_TRUE(after.c_lflag & ECHO);
        ::close(pipeFds[0]);
        ::close(master);
        ::close(slave);
    }
}

TEST(Signals, NothingIsPutBackOnceForgotten) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int status = InChild([&] {
        KeepScreenRestoreForFatalSignal(pipeFds[1], "given back");
        KeepScreenRestoreForFatalSignal(-1, {});
        ::raise(SIGUSR2);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGUSR2);
    ::close(pipeFds[1]);
    char buf[16];
    EXPECT_EQ(::read(pipeFds[0], buf, sizeof buf), 0);
    ::close(pipeFds[0]);
}

}  // namespace
}  // namespace quill
