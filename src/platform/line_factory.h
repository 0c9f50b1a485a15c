// Opens the caller's line the way the BBS hands it over: standard input and output, an
// inherited socket, a local TCP port, or a serial device. This is the `LineFactory` main uses.
#pragma once
#include <memory>

#include "platform/line.h"

namespace quill {

std::unique_ptr<Line> OpenLine(const LineRequest& request);

}  // namespace quill
