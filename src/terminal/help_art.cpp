// Not built yet: placeholder so that the door links.
#include "terminal/help_art.h"

#include <stdexcept>

namespace quill {

void ShowHelp(SessionState& s, int textColour) {
    (void)s;
    (void)textColour;
    throw std::logic_error("ShowHelp is not built yet");
}

void ShowTitleArt(SessionState& s) {
    (void)s;
    throw std::logic_error("ShowTitleArt is not built yet");
}

void ScrollBlock(SessionState& s, int top, int left, int bottom, int right, int lines, int attribute) {
    (void)s;
    (void)top;
    (void)left;
    (void)bottom;
    (void)right;
    (void)lines;
    (void)attribute;
    throw std::logic_error("ScrollBlock is not built yet");
}

}  // namespace quill
