// STUB
#pragma once
#include "common/session_state.h"
namespace quill { void ReadDropFile(SessionState& s); }
