// quill-dr: one caller, one node, one process.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "common/errors.h"
#include "common/session_state.h"
#include "game/run_game.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_view.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/random.h"
#include "platform/signals.h"
#include "platform/terminal_keyboard.h"

namespace {

// With the FOSSIL word the BBS hands the caller over on standard input and output, which then are
// the caller's line, not the sysop's screen. SETUP, EDIT and LOCAL put nobody on the line.
bool CallerOnStandardIo(const std::string& tail) {
    std::string upper;
    for (char c : tail) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    auto has = [&](const char* word) { return upper.find(word) != std::string::npos; };
    return has("FOSSIL") && !has("SETUP") && !has("EDIT") && !has("LOCAL");
}

// Runs one session. The platform objects live in here, so that whichever way the session ends
// (its exit code, or an exception on its way to main) the sysop's terminal is put back first:
// the view leaves the picture and shows the cursor, then the keyboard ends raw mode.
int RunSession(const std::string& tail) {
    using namespace quill;
    const bool sysopTerminal =
        ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && !CallerOnStandardIo(tail);

    Console console;
    NullKeyboard noKeyboard;
    std::unique_ptr<TerminalKeyboard> terminalKeyboard;
    if (sysopTerminal) terminalKeyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
    Keyboard& keyboard = terminalKeyboard ? static_cast<Keyboard&>(*terminalKeyboard) : noKeyboard;
    std::unique_ptr<ConsoleView> view;
    if (sysopTerminal) view = std::make_unique<ConsoleView>(console, STDOUT_FILENO, DetectLocalMonitor() == 1);

    NullLine line;
    SystemClock clock;
    PosixFileSystem files;
    Xoshiro256 random;
    SessionState s(console, keyboard, line, clock, files, random);
    s.view = view.get();
    s.commandTail = tail;
    try {
        RunGame(s);
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    quill::InstallSignalHandlers();
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    try {
        return RunSession(tail);
    } catch (const std::exception& e) {
        std::cerr << "quill-dr: " << e.what() << "\n";
        return 1;
    } catch (...) {  // caught so that the stack unwinds and the terminal is put back
        std::cerr << "quill-dr: unexpected failure\n";
        return 1;
    }
}
