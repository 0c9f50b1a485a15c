// Reading the door's command line into a CommandLine value.
#pragma once
#include <string>
#include <vector>

#include "common/command_line.h"

namespace quill {

// The arguments as the program received them (without the program's name). An argument holding a
// "/" is the drop file's path (a DOS-style switch such as /FOSSIL stays a word); NODE=, SOCKET=
// and CONNECT= are settings. Both are taken out before the words are searched, so a path such as
// /bbs/local/setup/door.sys turns on neither LOCAL nor SETUP.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The same for a command tail given as one text, split at blanks.
CommandLine ParseCommandTail(const std::string& tail);

}  // namespace quill
