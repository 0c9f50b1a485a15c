#pragma once
#include "common/session_state.h"

namespace quill {

void RunMonthMaintenance(SessionState& s);
void UpdateAllTimeChampion(SessionState& s);

}  // namespace quill
