// Not built yet: placeholder so that the door links.
#include "game/run_game.h"

#include <stdexcept>

namespace quill {

void RunGame(SessionState& s) {
    (void)s;
    throw std::logic_error("RunGame is not built yet");
}

void MainMenu(SessionState& s) {
    (void)s;
    throw std::logic_error("MainMenu is not built yet");
}

void ConfirmMenuQuit(SessionState& s) {
    (void)s;
    throw std::logic_error("ConfirmMenuQuit is not built yet");
}

void EndOfPlay(SessionState& s) {
    (void)s;
    throw std::logic_error("EndOfPlay is not built yet");
}

}  // namespace quill
