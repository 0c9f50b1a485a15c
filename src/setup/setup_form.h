// The setup program's form without the screen: its 14 fields, their help texts, the list of BBS
// packages, the rules applied when a field is left, and the configuration file it reads and writes.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"

namespace quill {

constexpr int kSetupFieldCount = 14;

// Where a field stands on the form and which configuration line it fills.
struct SetupField {
    int row;
    int col;
    int width;
    int configLine;
};

// Fields 1 to 14, at index 0 to 13.
extern const std::array<SetupField, kSetupFieldCount> kSetupFields;

// The configuration lines in file order: the field that fills line 1, line 2, ...
extern const std::array<int, kSetupFieldCount> kFieldOfConfigLine;

struct SetupHelpLine {
    int col;
    int row;
    std::string_view text;
};

// The help texts printed while `field` (1-14) is edited.
std::vector<SetupHelpLine> SetupHelp(int field);

// One row of the list of BBS packages offered in field 6: the name put into field 6, the drop
// file's name put into field 7, and the drop file's folder put into field 8 (empty: unchanged).
struct BbsPackage {
    std::string_view name;
    std::string_view dropFile;
    std::string_view dropFolder;
};
extern const std::array<BbsPackage, 18> kBbsPackages;

// The 14 field texts, field 1 at index 0.
using SetupValues = std::array<std::string, kSetupFieldCount>;

// The configuration file's name: with SETUP on the command line, the rest of its words once the
// first SETUP is taken out, or else the path given with it (a path ending in "/" names a folder);
// otherwise, and when SETUP comes alone, baseName + ".CFG".
std::string SetupFileName(const CommandLine& commandLine, const std::string& baseName);

// Longest part of an existing file that is read: a configuration file is a few hundred bytes.
constexpr size_t kSetupReadLimit = 1 << 20;

// The fields from a configuration file's text: line 1 into field 4, line 2 into field 3 and so on,
// values as read (not trimmed); a line the file does not have leaves its field empty. Field 5
// becomes "Y" when its line says LOG, otherwise "N".
SetupValues SetupValuesFromFile(const std::string& text);

// What the rule of a field changed when it was left.
struct SetupRuleResult {
    std::vector<int> changedFields;                   // other fields the rule rewrote (1-14)
    size_t field10Cursor = std::string::npos;        // where field 10's next edit starts
};

// The rule applied when the edit of `field` ended with Enter, Esc, Up or Down: field 6 takes a
// package from the list by its number; field 9 offers its text up to the first "." to an empty
// field 10; fields 3, 4, 5, 7, 8, 9 and 10 are upper-cased. A path written with "/" (fields 8 to
// 10) is a Linux path and keeps its case.
SetupRuleResult ApplySetupRule(SetupValues& values, int field);

// Field 8 as it is saved: trimmed and ending with the folder separator ("/" for a folder written
// with "/", "\" otherwise; an empty field becomes "\").
std::string SavedFolder(const std::string& field8);

// The configuration file written from the fields: 14 lines in configuration order, each ended by
// CR LF, every field trimmed, field 8 with its folder ending, field 5 as LOG or NOLOG.
std::string ConfigFileText(const SetupValues& values);

}  // namespace quill
