// quill-dr: one caller, one node, one process.
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <unistd.h>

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

int main(int argc, char** argv) {
    using namespace quill;
    InstallSignalHandlers();
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    Console console;
    NullKeyboard keyboard;
    NullLine line;
    SystemClock clock;
    PosixFileSystem files;
    Xoshiro256 random;
    SessionState s(console, keyboard, line, clock, files, random);
    s.commandTail = tail;
    try {
        RunGame(s);
    } catch (const ProgramExit& e) {
        return e.code;
    } catch (const std::exception& e) {
        std::cerr << "quill-dr: " << e.what() << "\n";
        return 1;
    }
}
