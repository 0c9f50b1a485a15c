#pragma once
#include <string>

#include "common/currency.h"
#include "common/session_state.h"

namespace quill {

void ShowDateLine(SessionState& s);
void ShowDaysPlayed(SessionState& s);
void ShowHandCounter(SessionState& s);
void ShowBankroll(SessionState& s);
// The selected bet stands out from the others: bright red in colour, reverse video in monochrome.
void ShowBet(SessionState& s, bool highlighted);
// The first bet (1) selected at a new table, over the template's unselected amounts.
void ShowFirstBet(SessionState& s);
void DrawCard(SessionState& s, int position, int row, int col);
void ShowHandName(SessionState& s, const std::string& name);
void ShowWin(SessionState& s, Currency amount);
void ClearMessageArea(SessionState& s);
void ClearRightEdge(SessionState& s, int firstRow, int lastRow);

}  // namespace quill
