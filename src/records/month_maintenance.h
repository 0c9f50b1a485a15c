// The month maintenance at session start and the all-time champion check.
#pragma once
#include "common/session_state.h"
#include "records/champion_store.h"

namespace quill {

// Stamps the day, and on the first day of a later month names last month's champion and starts a
// new player file; sets todayDay, playDay, the session's champion record and recordMonth.
void RunMonthMaintenance(SessionState& s);

// Makes the caller the all-time champion when the caller's monthlyScore beats the holder's.
void UpdateAllTimeChampion(SessionState& s);
// The same on a champion file the caller holds open for update, whose record 1 reads `stored`.
void UpdateAllTimeChampion(SessionState& s, ChampionFile& file, ChampionRead stored);

}  // namespace quill
