// The values of the configuration file (one per line, 14 lines).
#pragma once
#include <cstdint>
#include <string>

namespace quill {

struct DoorConfig {
    std::string commPort;           // line 1 (after environment substitution)
    std::string multiNodeText;      // line 2 as read, trimmed
    std::string bbsName;            // line 3
    std::string sysopName;          // line 4
    std::string dropFileName;       // line 5
    std::string dropFileDir;        // line 6
    std::string keepLog;            // line 7: "LOG" (any case) keeps the activity log
    std::string asciiBulletinPath;  // line 8
    std::string ansiBulletinPath;   // line 9
    std::string bbsSoftware;        // line 10
    std::string commentLine;        // line 11, at most 50 characters
    std::string handsPerDayText;    // line 12 as read
    std::string extraDaysText;      // line 13 as read
    std::string playAheadText;      // line 14 as read
};

}  // namespace quill
