// Not built yet: placeholder so that the door links.
#include "platform/console_view.h"

namespace quill {

ConsoleView::ConsoleView(Console& console, int fd, bool colour) : console_(console), fd_(fd), colour_(colour) {}
ConsoleView::~ConsoleView() = default;
void ConsoleView::refresh() {}
void ConsoleView::restore() {}
std::string ConsoleView::pendingOutput() { return {}; }
std::string ConsoleView::render(bool) { return {}; }

}  // namespace quill
