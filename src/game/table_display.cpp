// Not built yet: placeholder so that the door links.
#include "game/table_display.h"

#include <stdexcept>

namespace quill {

void ShowDateLine(SessionState& s) {
    (void)s;
    throw std::logic_error("ShowDateLine is not built yet");
}

void ShowDaysPlayed(SessionState& s) {
    (void)s;
    throw std::logic_error("ShowDaysPlayed is not built yet");
}

void ShowHandCounter(SessionState& s) {
    (void)s;
    throw std::logic_error("ShowHandCounter is not built yet");
}

void ShowBankroll(SessionState& s) {
    (void)s;
    throw std::logic_error("ShowBankroll is not built yet");
}

void ShowBet(SessionState& s, bool highlighted) {
    (void)s;
    (void)highlighted;
    throw std::logic_error("ShowBet is not built yet");
}

void DrawCard(SessionState& s, int position, int row, int col) {
    (void)s;
    (void)position;
    (void)row;
    (void)col;
    throw std::logic_error("DrawCard is not built yet");
}

void ShowHandName(SessionState& s, const std::string& name) {
    (void)s;
    (void)name;
    throw std::logic_error("ShowHandName is not built yet");
}

void ShowWin(SessionState& s, Currency amount) {
    (void)s;
    (void)amount;
    throw std::logic_error("ShowWin is not built yet");
}

void ClearMessageArea(SessionState& s) {
    (void)s;
    throw std::logic_error("ClearMessageArea is not built yet");
}

void ClearRightEdge(SessionState& s, int firstRow, int lastRow) {
    (void)s;
    (void)firstRow;
    (void)lastRow;
    throw std::logic_error("ClearRightEdge is not built yet");
}

}  // namespace quill
