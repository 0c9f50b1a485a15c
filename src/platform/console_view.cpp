// Not built yet: placeholder so that the door links.
#include "platform/console_view.h"

#include <cstdlib>

namespace quill {

ConsoleView::ConsoleView(Console& console, int fd, bool colour) : console_(console), fd_(fd), colour_(colour) {}
ConsoleView::~ConsoleView() = default;
void ConsoleView::refresh() {}
void ConsoleView::restore() {}
std::string ConsoleView::pendingOutput() { return {}; }
std::string ConsoleView::render(bool) { return {}; }

int DetectLocalMonitor() {
    const char* v = std::getenv("NO_COLOR");
    return (v && *v) ? 2 : 1;
}

}  // namespace quill
