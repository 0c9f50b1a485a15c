#include "platform/signals.h"

#include <csignal>

namespace quill {
namespace {
volatile std::sig_atomic_t g_hangup = 0;
extern "C" void OnHangup(int) { g_hangup = 1; }
// Only interrupts a wait in poll(): the sysop's view then asks the terminal for its new size.
extern "C" void OnWindowChange(int) {}
}  // namespace

void InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnHangup;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() ends at once
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = OnWindowChange;
    sigaction(SIGWINCH, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool HangupRequested() { return g_hangup != 0; }
void RequestHangupForTest(bool on) { g_hangup = on ? 1 : 0; }

}  // namespace quill
