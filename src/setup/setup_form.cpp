/*
 * Holds the setup form's data and rules for editing the door's config file. kFieldOfConfigLine
 * maps each config line to the form field that edits it; SetupValuesFromFile reads through this
 * map and ConfigFileText writes back through it, so the file's line order and the form's field
 * order can differ. ApplySetupRule tidies a field after it is typed and fills the fields that
 * follow from it. SetupHelp picks a field's help lines, and SetupFileName decides which config
 * file to use.
 */
#include "setup/setup_form.h"

#include "common/errors.h"
#include "common/number.h"
#include "door/config.h"

namespace quill {
namespace {

// One help text and the field it belongs to (fields 9 and 10 share theirs, listed under 9).
struct HelpRow {
    int field;
    int col;
    int row;
    std::string_view text;
};

// Rows are grouped by field and returned in table order. Field 10 has none of its own.
constexpr HelpRow kHelp[] = {
    {1, 19, 16, "Enter the name of your Bulletin Board System."},
    {1, 27, 18, "ie. Veldmark BBS"},
    {2, 22, 16, "Enter the name of the System Operator."},
    {2, 32, 18, "ie. Rolan Vess"},
    {3, 10, 15, "This Door Game fully supports file sharing and record locking"},
    {3, 10, 16, "capabilities for Multi-Node Systems. Please enter 'Y' for yes"},
    {3, 10, 17, "or 'N' for no for Multi-Node Operation."},
    {4, 8, 15, "If your using COM 1, 2, 3 or 4 with standard settings then simply"},
    {4, 8, 16, "select 1, 2, 3, or 4, which in most cases will be correct."},
    {4, 8, 18, "If you are running a non standard COM PORT then enter Hex Address"},
    {4, 8, 19, "for port to use along with IRQ to use in this format."},
    {4, 16, 20, "( ie. &H3F8/4 ). This is the Hex Address / IRQ."},
    {4, 8, 22, "Use %WCPORTID% to read port from WCPORTID environment variable."},
    {5, 9, 16, "This door game can keep an independent activity log for it's use."},
    {5, 17, 18, "Enter 'Y' to keep log or 'N' to not keep a log."},
    {6, 21, 15, "Select Number Of BBS Software Your Using:"},
    {6, 5, 17, " [1] Wildcat 3+ [2] Wildcat 2+    [3] PCBoard  [4] GAP     [5] SpitFire"},
    {6, 5, 18, " [6] QuickBBS   [7] RemoteAccess  [8] RBBS     [9] T.A.G. [10] WWIV"},
    {6, 5, 19, "[11] Telegard  [12] Synchronet   [13] TriBBS  [14] VBBS   [15] Ultra"},
    {6, 5, 20, "[16] PowerBBS  [17] Powerboard   [18] Renegade"},
    {6, 22, 22, "If not listed then please type in name."},
    {7, 4, 15, "Below is a list of Drop Files that each BBS system creates. If you selected"},
    {7, 4, 16, "a listed BBS then the default filename in the box should be correct."},
    {7, 4, 17, "Otherwise you must use a converter to convert to one of these five formats."},
    {7, 7, 18, "[1] DOORS.SYS (Wildcat 3+, PCBoard, GAP, TAG, Telegard, Synchronet"},
    {7, 7, 19, "               TriBBS, VBBS, Ultra, PowerBBS, Powerboard, Renegrad)"},
    {7, 7, 20, "[2] CALLINFO.BBS (Wildcat 2.x)          [3] SFDOORS.DAT (Spitfire)"},
    {7, 7, 21, "[4] DORINFOx.DEF (QBBS, RA, RBBS)       [5] CHAIN.TST (WWIV)      "},
    {7, 17, 22, "Select File Type to use or use default if present:"},
    {8, 11, 15, "Enter Drive & Path where the Callers Info File is located."},
    {8, 11, 16, "This file would be one of the following files which your BBS"},
    {8, 11, 17, "Software creates when exiting to a Door:"},
    {8, 11, 19, "DOOR.SYS  CALLINFO.BBS  SFDOORS.DAT  DORINFOx.DEF  CHAIN.TXT"},
    {8, 20, 21, "ie. C:\\BBS\\     (DO NOT include filename)"},
    {8, 8, 22, "ie. C:\\BBS\\NODE%WCNODEID%\\ to use WCNODEID environment variable."},
    {9, 12, 16, "This game creates ANSI (Color) and ASCII (Mono) Bulletins."},
    {9, 18, 18, "Enter Drive, Path and Name for each bulletin."},
    {9, 25, 19, "ie. C:\\BBS\\BULLETIN\\BULL99.ASC"},
    {9, 25, 20, "ie. C:\\BBS\\BULLETIN\\BULL99.ANS"},
    {11, 12, 16, "Select number 1 to 99 for number of tries allowed each day."},
    {11, 31, 18, "Forty (40) Recommended"},
    {12, 9, 16, "Select number 1 to 31 for number of Extra Days allowed per day."},
    {12, 12, 17, "This option effects both Missed Days and Play Ahead Days."},
    {12, 31, 19, "Two (2) Recommended:"},
    {13, 12, 16, "Select number 1 to 31 for Start Day for Play Ahead Feature."},
    {13, 11, 18, "The day entered here is the day you want this feature enabled."},
    {13, 18, 20, "NOTE: Entering Thirty (31) will disable feature."},
    {14, 27, 16, "50 Character Comment Line"},
    {14, 18, 18, "This line is designed for a dedication comment."},
    {14, 20, 20, "i.e. This door dedicated by (User's name)"},
};

constexpr size_t kNotFound = std::string::npos;

bool HoldsSlash(const std::string& text) { return text.find('/') != kNotFound; }

// A path written with "/" is a Linux path, whose case matters; anything else is upper-cased.
std::string UpperCaseUnlessLinuxPath(const std::string& text) { return HoldsSlash(text) ? text : UpperCase(text); }

// The package number typed into field 6, or 0 when the text names none of the list.
int PackageNumber(const std::string& text) {
    try {
        // Trims the text, reads its leading number and rounds it half to even, so the result lies
        // from 1 to 18 or is 0. A name typed instead of a number gives 0 and stays as typed.
        const double n = RoundHalfEven(LeadingNumber(TrimBlanks(text)));
        return n >= 1 && n <= static_cast<double>(kBbsPackages.size()) ? static_cast<int>(n) : 0;
    } catch (const RunTimeError&) {
        return 0;  // a number too long to read is no package
    }
}

}  // namespace

const std::array<SetupField, kSetupFieldCount> kSetupFields = {{
    {2, 21, 40, 3},
    {3, 21, 40, 4},
    {4, 21, 1, 2},
    {4, 38, 16, 1},
    {4, 70, 1, 7},
    {5, 30, 15, 10},
    {5, 62, 12, 5},
    {6, 32, 40, 6},
    {7, 32, 40, 8},
    {8, 32, 40, 9},
    {9, 32, 2, 12},
    {9, 70, 2, 13},
    {10, 34, 2, 14},
    {11, 22, 50, 11},
}};

const std::array<int, kSetupFieldCount> kFieldOfConfigLine = {4, 3, 1, 2, 7, 8, 5, 9, 10, 6, 14, 11, 12, 13};

const std::array<BbsPackage, 18> kBbsPackages = {{
    {"Wildcat", "DOOR.SYS", "C:\\WC30\\WCWORK\\NODE1\\"},
    {"Wildcat", "CALLINFO.BBS", ""},
    {"PCBoard", "DOOR.SYS", ""},
    {"GAP", "DOOR.SYS", ""},
    {"Spitfire", "SFDOORS.DAT", ""},
    {"QuickBBS", "DORINFO1.DEF", ""},
    {"Remote Access", "DORINFO1.DEF", ""},
    {"RBBS", "DORINFO1.DEF", ""},
    {"T.A.G.", "DORINFO1.DEF", ""},
    {"WWIV", "CHAIN.TXT", ""},
    {"Telegard", "DOOR.SYS", ""},
    {"Synchronet", "DOOR.SYS", ""},
    {"TriBBS", "DOOR.SYS", ""},
    {"VBBS", "DOOR.SYS", ""},
    {"Ultra", "DOOR.SYS", ""},
    {"PowerBBS", "DOOR.SYS", ""},
    {"Powerboard", "DOOR.SYS", ""},
    {"Renegade", "DOOR.SYS", ""},
}};

std::vector<SetupHelpLine> SetupHelp(int field) {
    // Fields 9 and 10 show the same help.
    const int owner = field == 10 ? 9 : field;
    std::vector<SetupHelpLine> out;
    for (const HelpRow& h : kHelp)
        if (h.field == owner) out.push_back({h.col, h.row, h.text});
    return out;
}

std::string SetupFileName(const CommandLine& commandLine, const std::string& baseName) {
    const std::string defaultName = baseName + ".CFG";
    if (!commandLine.setup) return defaultName;
    std::string rest = commandLine.tail;
    // The search is case-sensitive. A tail without "SETUP" keeps the default name.
    const size_t at = rest.find("SETUP");
    if (at == kNotFound) return defaultName;
    // The word is blanked out rather than removed, so trimming then leaves only what surrounded
    // it: "SETUP MY.CFG" gives "MY.CFG".
    rest.replace(at, 5, 5, ' ');
    rest = TrimBlanks(rest);
    if (!rest.empty()) return rest;
    // A path given with SETUP (taken apart from the words as a drop file would be) is the file.
    return commandLine.dropFile.empty() ? defaultName : commandLine.dropFile;
}

SetupValues SetupValuesFromFile(const std::string& text) {
    // A Ctrl-Z ends a DOS text file; lines the file lacks are read as empty ones.
    std::string body = text.substr(0, text.find('\x1a'));
    // Adding 14 line ends gives the split at least 14 lines, so a file of 10 lines gets 4 empty
    // ones.
    for (int i = 0; i < kSetupFieldCount; ++i) body += "\r\n";
    const std::vector<std::string> lines = SplitConfigLines(body, kSetupFieldCount);
    SetupValues v;
    for (int line = 1; line <= kSetupFieldCount; ++line) v[kFieldOfConfigLine[line - 1] - 1] = lines[line - 1];
    // Field 5 shows Y or N, while the file holds LOG for Y and anything else for N.
    v[4] = UpperCase(TrimBlanks(v[4])) == "LOG" ? "Y" : "N";
    return v;
}

SetupRuleResult ApplySetupRule(SetupValues& v, int field) {
    SetupRuleResult r;
    // `text` refers into v, so every change below lands in the values.
    std::string& text = v[static_cast<size_t>(field - 1)];
    switch (field) {
        case 6:
            // A number typed into field 6 becomes that entry's name, and its drop file goes into
            // field 7. A folder goes into field 8 only when the entry has one, which in this table
            // is only the first.
            if (const int n = PackageNumber(text); n > 0) {
                const BbsPackage& p = kBbsPackages[static_cast<size_t>(n - 1)];
                text = p.name;
                v[6] = p.dropFile;
                // changedFields reports the other fields this rule altered.
                r.changedFields.push_back(7);
                if (!p.dropFolder.empty()) {
                    v[7] = p.dropFolder;
                    r.changedFields.push_back(8);
                }
            }
            break;
        case 9: {
            const size_t dot = text.find('.');
            // A typed bulletin path with a dot fills an empty field 10 up to and including the
            // dot, with the cursor placed just after it. E.g. "C:\BBS\BULL99.ASC" gives
            // "C:\BBS\BULL99." and cursor 14. The copy keeps the case as typed, because field 9 is
            // upper-cased only afterwards.
            if (dot != kNotFound && TrimBlanks(v[9]).empty()) {
                v[9] = text.substr(0, dot + 1);
                r.changedFields.push_back(10);
                r.field10Cursor = dot + 1;
            }
            text = UpperCaseUnlessLinuxPath(text);
            break;
        }
        case 8:
        case 10: text = UpperCaseUnlessLinuxPath(text); break;
        case 3:
        case 4:
        case 5:
        // These fields are upper-cased whole: y becomes Y, and &h3f8/4 becomes &H3F8/4.
        case 7: text = UpperCase(text); break;
        default: break;  // names, numbers and the comment stay as typed
    }
    return r;
}

std::string SavedFolder(const std::string& field8) {
    std::string folder = TrimBlanks(field8);
    // A folder that already ends in either separator is kept. Otherwise one is added in the path's
    // own style: "C:\BBS" becomes "C:\BBS\" and "/srv/bbs" becomes "/srv/bbs/".
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder;
    return folder + (HoldsSlash(folder) ? "/" : "\\");
}

std::string ConfigFileText(const SetupValues& values) {
    SetupValues v;
    // Every value is trimmed before it is saved.
    for (size_t i = 0; i < v.size(); ++i) v[i] = TrimBlanks(values[i]);
    v[7] = SavedFolder(v[7]);
    // The reverse of the reading: Y is saved as LOG and anything else as NOLOG.
    v[4] = UpperCase(v[4]) == "Y" ? "LOG" : "NOLOG";
    // line(n) is the value of the field that config line n holds.
    auto line = [&](int n) { return v[static_cast<size_t>(kFieldOfConfigLine[static_cast<size_t>(n - 1)] - 1)]; };
    DoorConfig c;
    c.commPort = line(1);
    c.multiNodeText = line(2);
    c.bbsName = line(3);
    c.sysopName = line(4);
    c.dropFileName = line(5);
    c.dropFileDir = line(6);
    c.keepLog = line(7);
    c.asciiBulletinPath = line(8);
    c.ansiBulletinPath = line(9);
    c.bbsSoftware = line(10);
    c.commentLine = line(11);
    c.handsPerDayText = line(12);
    c.extraDaysText = line(13);
    c.playAheadText = line(14);
    return FormatConfig(c);
}

}  // namespace quill
