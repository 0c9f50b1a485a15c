// Paints a Console on a real terminal (the sysop's), translating CP437 to UTF-8 and sending only
// the cells that changed since the last refresh. Rings the terminal's bell for the console's bells
// (several views of one console each ring every bell).
//
// The terminal's size is looked at before every refresh, so the view follows a resize. A terminal
// of 25 rows or more shows the 25 rows at its top left. One of 24 rows shows the status lines whole
// at its bottom and 22 of the game's 23 rows above them: the row left out is a blank one while
// there is one (it stays the same while it stays blank), else the one with the least on it. A
// terminal narrower than 80 columns or shorter than 24 rows shows a notice instead.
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
    // Gives the terminal back as it found it: the picture is on the terminal's alternate screen,
    // which the first refresh turns to and this leaves, with attributes reset and cursor shown.
    void restore();
    // What refresh() would send now (for tests), without sending it.
    std::string pendingOutput();
    // The terminal's size, for a descriptor that cannot tell (a pipe in tests). A terminal's own
    // size is asked for again at every refresh.
    void setTerminalSize(int rows, int cols);
    // The row of the game left out on a 24-row terminal as last painted; 0 when none is.
    int leftOutRow() const { return shownLeftOut_; }

private:
    std::string render(bool commit);
    std::string renderNotice(bool commit);
    int chooseLeftOutRow() const;
    void askTerminalSize();
    void send(const std::string& bytes);
    Console& console_;
    int fd_;
    bool colour_;
    int termRows_ = Console::kRows, termCols_ = Console::kCols;
    bool painted_ = false;
    int paintedRows_ = 0, paintedCols_ = 0;  // the terminal's size when it was last painted whole
    bool noticeShown_ = false;               // it shows the notice that it is too small
    int shownLeftOut_ = 0;                    // console row not shown (24-row terminal), 0 none
    std::vector<Console::Cell> shown_;  // what the terminal shows, by terminal row
    int shownRow_ = 1, shownCol_ = 1;   // the terminal's cursor
    bool shownPendingWrap_ = false;     // it has just written column 80
    bool shownCursorVisible_ = true;
    int shownAttr_ = -1;                // attribute of the terminal's current colours; -1 unknown
    uint64_t shownChanges_ = 0;         // console_.changes() when last painted
    uint64_t shownBells_ = 0;           // console_.bellsRung() when last painted
    bool restored_ = false;
    bool broken_ = false;  // a write failed (the terminal hung up): nothing more is sent
};

// 2 when the sysop's display shows no colour (NO_COLOR set and not empty), else 1.
int DetectLocalMonitor();

}  // namespace quill
