// STUB (lead, temporary)
#pragma once
#include <string>
namespace quill { std::string SerialDevicePath(const std::string& portText); }
