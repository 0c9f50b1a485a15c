// quill-dr: one caller, one node, one process.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/session_state.h"
#include "door/command_line.h"
#include "door/monitor_command.h"
#include "door/node_monitor.h"
#include "editor/player_editor.h"
#include "game/run_game.h"
#include "setup/setup_program.h"
#include "terminal/input.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_view.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/line_factory.h"
#include "platform/random.h"
#include "platform/signals.h"
#include "platform/terminal_keyboard.h"

namespace {

// With the FOSSIL word the BBS hands the caller over on standard input and output, which then are
// the caller's line, not the sysop's screen. SETUP, EDIT and LOCAL put nobody on the line.
bool CallerOnStandardIo(const quill::CommandLine& c) { return c.fossil && !c.setup && !c.edit && !c.local; }

// The sysop's terminal on standard input/output, when there is one: the console painted there and
// its keys read. It steps aside when the caller's line turns out to be standard input/output.
class SysopSide : public quill::Keyboard {
public:
    SysopSide(quill::Console& console, bool present) {
        if (!present) return;
        keyboard_ = std::make_unique<quill::TerminalKeyboard>(STDIN_FILENO);
        view_ = std::make_unique<quill::ConsoleView>(console, STDOUT_FILENO, quill::DetectLocalMonitor() == 1);
    }
    quill::ConsoleView* view() const { return view_.get(); }
    // Gives the terminal back (the view first, then raw mode ends).
    void leave() {
        view_.reset();
        keyboard_.reset();
    }
    std::string readKey() override { return keyboard_ ? keyboard_->readKey() : std::string(); }
    int pollFd() const override { return keyboard_ ? keyboard_->pollFd() : -1; }
    bool hungUp() const override { return keyboard_ && keyboard_->hungUp(); }
    ~SysopSide() override { leave(); }

private:
    std::unique_ptr<quill::TerminalKeyboard> keyboard_;
    std::unique_ptr<quill::ConsoleView> view_;
};

// Why the node offers no monitor socket goes to standard error only when that is no terminal (a
// BBS's log): a terminal there is the caller's or carries the sysop's view.
void NoteMonitorProblem(const std::string& note) {
    if (!note.empty() && !::isatty(STDERR_FILENO)) std::cerr << "quill-dr: " << note << std::endl;
}

// Runs one session. The platform objects live in here, so that whichever way the session ends
// (its exit code, or an exception on its way to main) the sysop's terminal and the caller's line
// are put back first: the view gives the terminal back its own screen, then raw mode ends.
int RunSession(const quill::CommandLine& commandLine, std::string& failureNote, std::string& farewell) {
    using namespace quill;
    const bool sysopTerminal =
        ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && !CallerOnStandardIo(commandLine);

    Console console;
    SysopSide sysop(console, sysopTerminal);
    NullLine noLine;
    SystemClock clock;
    PosixFileSystem files;
    Xoshiro256 random;
    SessionState s(console, sysop, noLine, clock, files, random);
    s.platform.view = sysop.view();
    s.door.commandLine = commandLine;
    s.hooks.runSetup = RunSetup;
    s.hooks.runEditor = RunPlayerEditor;
    s.hooks.inputPolicy = &DoorSession();
    s.platform.lineFactory = [&](const LineRequest& r) -> std::unique_ptr<Line> {
        if (r.kind == LineRequest::Kind::StandardIo && s.platform.view) {
            // The caller is on the terminal the sysop's view was painted on: hand it over.
            sysop.leave();
            s.platform.view = nullptr;
        }
        std::unique_ptr<Line> line = OpenLine(r);
        // A caller on a line: the node's console is offered to the sysop's monitors.
        if (line) NoteMonitorProblem(OfferMonitor(s));
        return line;
    };
    int code = 0;
    try {
        RunGame(s);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    failureNote = s.ending.failureNote;
    farewell = s.ending.farewell;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    quill::InstallSignalHandlers();
    const quill::CommandLine commandLine = quill::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The sysop's look at the running nodes: no session of its own, and no configuration needed.
    if (commandLine.monitor) {
        try {
            return quill::RunMonitorCommand("", quill::kGameBaseFileName, commandLine.monitorNode,
                                            std::cout, std::cerr);
        } catch (const std::exception& e) {
            std::cerr << "quill-dr: " << e.what() << "\n";
            return 1;
        }
    }
    try {
        std::string failureNote, farewell;
        const int code = RunSession(commandLine, failureNote, farewell);
        std::cout << farewell << std::flush;
        // The terminal is the sysop's again: one line for a BBS log or a script.
        if (code != 0 && !failureNote.empty()) std::cerr << "quill-dr: " << failureNote << "\n";
        return code;
    } catch (const std::exception& e) {
        std::cerr << "quill-dr: " << e.what() << "\n";
        return 1;
    } catch (...) {  // caught so that the stack unwinds and the terminal is put back
        std::cerr << "quill-dr: unexpected failure\n";
        return 1;
    }
}
