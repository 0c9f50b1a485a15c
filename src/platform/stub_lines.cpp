// STUB (lead, temporary)
#include "platform/serial_line.h"
#include "platform/socket_line.h"
#include "door/drop_file.h"
#include "platform/files.h"
#include "platform/line_factory.h"
namespace quill {
std::string SerialDevicePath(const std::string& p) { return p == "1" ? "/dev/ttyS0" : ""; }
bool IsSocketDescriptor(int) { return false; }
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name) { return folder + name; }
void ReadDropFile(SessionState&) {}
}
namespace quill { std::unique_ptr<Line> OpenLine(const LineRequest&) { return nullptr; } }
