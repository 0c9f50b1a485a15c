// STUB (lead, temporary)
#include "door/drop_file.h"
#include "platform/files.h"
namespace quill {
// Returns the folder and the name joined exactly as given, with nothing added between them.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name) { return folder + name; }
// Leaves the session state as it was.
void ReadDropFile(SessionState&) {}
}
