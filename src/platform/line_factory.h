// STUB (lead, temporary)
#pragma once
#include <memory>
#include "platform/line.h"
namespace quill { std::unique_ptr<Line> OpenLine(const LineRequest& r); }
