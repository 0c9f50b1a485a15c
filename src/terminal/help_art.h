/*
 * Declares the paged help display, the title-picture display and its wipe's block scroll.
 */
#pragma once
#include "common/session_state.h"

namespace quill {

void ShowHelp(SessionState& s, int textColour);
void ShowTitleArt(SessionState& s);
void ScrollBlock(Console& console, int top, int left, int bottom, int right, int lines, int attribute);

}  // namespace quill
