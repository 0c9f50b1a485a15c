// Not built yet: placeholder so that the door links.
#include "platform/console.h"

namespace quill {

void Console::writeAnsi(std::string_view bytes) { write(bytes); }
void Console::ansiSequence(char) {}

}  // namespace quill
