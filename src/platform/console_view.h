// Paints a Console on a real terminal (the sysop's), translating CP437 to UTF-8 and sending only
// the cells that changed since the last refresh. Rings the terminal's bell for the console's bells.
#pragma once
#include <string>
#include <vector>

#include "platform/console.h"

namespace quill {

class ConsoleView {
public:
    // `fd` is the sysop's terminal; `colour` false paints without colour sequences (NO_COLOR).
    ConsoleView(Console& console, int fd, bool colour = true);
    ~ConsoleView();
    // Sends what changed; the first call paints the whole screen.
    void refresh();
    // Leaves the terminal as it found it: attributes reset, cursor shown, below the picture.
    void restore();
    // What refresh() would send now (for tests), without sending it.
    std::string pendingOutput();

private:
    std::string render(bool commit);
    void send(const std::string& bytes);
    Console& console_;
    int fd_;
    bool colour_;
    bool painted_ = false;
    std::vector<Console::Cell> shown_;  // what the terminal shows
    int shownRow_ = 1, shownCol_ = 1;   // the terminal's cursor
    bool shownPendingWrap_ = false;     // it has just written column 80
    bool shownCursorVisible_ = true;
    int shownAttr_ = -1;                // attribute of the terminal's current colours; -1 unknown
    uint64_t shownChanges_ = 0;         // console_.changes() when last painted
    bool restored_ = false;
    bool broken_ = false;  // a write failed (the terminal hung up): nothing more is sent
};

// 2 when the sysop's display shows no colour (NO_COLOR set and not empty), else 1.
int DetectLocalMonitor();

}  // namespace quill
