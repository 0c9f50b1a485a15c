#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace quill {
namespace {

volatile std::sig_atomic_t g_hangup = 0;
// A byte in this pipe wakes the door's wait even when the signal came just before it began.
int g_wake[2] = {-1, -1};

void Wake() {
    const int savedErrno = errno;
    if (g_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t n = ::write(g_wake[1], &b, 1);  // a full pipe wakes the wait already
    }
    errno = savedErrno;
}

extern "C" void OnHangup(int) {
    g_hangup = 1;
    Wake();
}
// Only wakes the wait: the sysop's view then asks the terminal for its new size.
extern "C" void OnWindowChange(int) { Wake(); }

// What a fatal signal puts back. Written by the door while no such signal is being handled, read
// only by the handler; each `have` flag is set after what it guards.
int g_modesFd = -1;
termios g_modes{};
volatile std::sig_atomic_t g_haveModes = 0;
int g_screenFd = -1;
char g_screenBytes[64];
size_t g_screenLength = 0;
volatile std::sig_atomic_t g_haveScreen = 0;

constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
                                 SIGSYS, SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM};
struct sigaction g_previous[NSIG];

void WriteAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n <= 0) return;  // nothing more can be done from here
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

extern "C" void OnFatal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (g_haveScreen) WriteAll(g_screenFd, g_screenBytes, g_screenLength);
    if (g_haveModes) ::tcsetattr(g_modesFd, TCSANOW, &g_modes);
    g_haveScreen = 0;
    g_haveModes = 0;
    // The signal takes its course as it would have without the door's handler: a fault happens
    // again when the handler returns, a signal that was sent is raised again (it waits, blocked,
    // until the handler returns).
    ::sigaction(sig, &g_previous[sig], nullptr);
    if (info == nullptr || info->si_code <= 0) ::raise(sig);
    errno = savedErrno;
}

}  // namespace

int SignalWakeFd() { return g_wake[0]; }

void DrainSignalWakes() {
    char buf[64];
    if (g_wake[0] < 0) return;
    while (::read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void InstallSignalHandlers() {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = OnHangup;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() ends at once
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnWindowChange;
    sigaction(SIGWINCH, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    struct sigaction fatal {};
    fatal.sa_sigaction = OnFatal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int sig : kFatalSignals) {
        struct sigaction previous {};
        if (sigaction(sig, nullptr, &previous) != 0) continue;
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;  // ignored stays ignored
        g_previous[sig] = previous;
        sigaction(sig, &fatal, nullptr);
    }
}

bool HangupRequested() { return g_hangup != 0; }
void RequestHangupForTest(bool on) { g_hangup = on ? 1 : 0; }

void KeepModesForFatalSignal(int fd, const termios* modes) {
    g_haveModes = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (fd < 0 || modes == nullptr) return;
    g_modesFd = fd;
    g_modes = *modes;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_haveModes = 1;
}

void KeepScreenRestoreForFatalSignal(int fd, std::string_view bytes) {
    g_haveScreen = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (fd < 0 || bytes.empty() || bytes.size() > sizeof g_screenBytes) return;
    g_screenFd = fd;
    std::memcpy(g_screenBytes, bytes.data(), bytes.size());
    g_screenLength = bytes.size();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_haveScreen = 1;
}

}  // namespace quill
