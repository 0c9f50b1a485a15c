#include "setup/setup_program.h"

#include <algorithm>

#include "message_numbers.h"
#include "common/errors.h"
#include "common/records.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "setup/setup_form.h"
#include "terminal/console_keys.h"
#include "terminal/error_trap.h"
#include "terminal/field_editor.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

constexpr uint8_t kFieldAttr = 0x50;    // black on magenta
constexpr uint8_t kEditAttr = 0x70;     // black on light grey
constexpr uint8_t kHelpAttr = 0x07;     // light grey on black
constexpr uint8_t kKeyLineAttr = 0x5F;  // bright white on magenta
constexpr uint8_t kNoteAttr = 0x0E;     // yellow on black
constexpr uint8_t kFailureAttr = 0x0C;  // light red on black

constexpr int kHelpTop = 15, kHelpBottom = 22, kHelpLeft = 3, kHelpWidth = 76;
constexpr int kKeyLineRow = 13, kKeyLineCol = 18;
constexpr int kNoteRow = 14;  // a value longer than its field is explained here
constexpr int kWritingRow = 18, kWrittenRow = 19, kWrittenCol = 26;

constexpr const char* kKeyLine = "[\x18] Up   [\x19] Down   [DEL] Delete   [ESC] Quit";
constexpr const char* kSaveQuestion = "   Save configuration file [Y]es / [N]o ?    ";
constexpr size_t kSaveQuestionBlank = 41;

constexpr const char* kRule = "  ===---===---===---===---===---===---===---===---===---===---===---===---===";
constexpr const char* kClosingNote[] = {
    kRule,
    "    NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE!",
    kRule,
    "       The Configuration file just created is in standard ASCII format",
    "       and may be edited with any word processer or text editor.",
    "       If your running Multi-Node then copy the configuration file just",
    "       created to a new name and edit the 6th line (path to caller file)",
    "       for each node, or rename it and run setup again.",
    kRule,
};

struct Form {
    SessionState& s;
    std::string fileName;  // as the sysop named it
    std::string path;      // the file on disk
    SetupValues values;    // a value read from the file may be longer than its field
    bool insert = false;   // the keyboard's Insert state
    size_t field10Cursor = std::string::npos;
};

const SetupField& FieldAt(int field) { return kSetupFields[static_cast<size_t>(field - 1)]; }

std::string& ValueOf(Form& f, int field) { return f.values[static_cast<size_t>(field - 1)]; }

void ShowField(Form& f, int field) {
    const SetupField& d = FieldAt(field);
    PutConsoleText(f.s.platform.console, d.row, d.col, PadText(ValueOf(f, field), static_cast<size_t>(d.width)),
                   kFieldAttr);
}

void ClearHelpArea(Form& f) {
    BlankConsoleArea(f.s, kHelpTop, kHelpBottom, kHelpLeft, kHelpWidth, kHelpAttr);
    BlankConsoleArea(f.s, kNoteRow, kNoteRow, kHelpLeft, kHelpWidth, kHelpAttr);
}

void ShowHelp(Form& f, int field) {
    ClearHelpArea(f);
    for (const SetupHelpLine& h : SetupHelp(field))
        PutConsoleText(f.s.platform.console, h.row, h.col, h.text, kHelpAttr);
    const size_t length = ValueOf(f, field).size(), width = static_cast<size_t>(FieldAt(field).width);
    if (length > width) {
        PutConsoleText(f.s.platform.console, kNoteRow, kHelpLeft,
                       "This value is " + std::to_string(length) + " characters long and the field shows " +
                           std::to_string(width) + ": it is kept whole unless you change it.",
                       kNoteAttr);
    }
}

void Load(Form& f) {
    std::string text;
    {
        auto file = f.s.platform.files.open(f.path, OpenMode::Read, ShareMode::None);
        const int64_t size = file->size();
        text.resize(static_cast<size_t>(std::clamp<int64_t>(size, 0, static_cast<int64_t>(kSetupReadLimit))));
        text.resize(file->readAt(0, text.data(), text.size()));
    }
    f.values = SetupValuesFromFile(text);
    for (int field = 1; field <= kSetupFieldCount; ++field) ShowField(f, field);
}

[[noreturn]] void EndWithoutSaving(Form& f) {
    f.s.platform.console.setAttribute(kHelpAttr);
    f.s.platform.console.clearScreen();
    EndConsoleTool(f.s, 0);
}

// The save question. Returns true to save, false to go back to the form.
bool AskToSave(Form& f) {
    PutConsoleText(f.s.platform.console, kKeyLineRow, kKeyLineCol, kSaveQuestion, kKeyLineAttr);
    ClearHelpArea(f);
    FlushConsoleKeys(f.s.platform.keyboard);  // keys typed before the question do not answer it
    for (;;) {
        const int key = WaitConsoleKey(f.s);
        if (key == 'Y' || key == 'y') return true;
        if (key == 'N' || key == 'n') EndWithoutSaving(f);
        if (key == kKeyEsc) {
            PutConsoleText(f.s.platform.console, kKeyLineRow, kKeyLineCol, kKeyLine, kKeyLineAttr);
            return false;
        }
    }
}

// Writes the file and ends the program; returns when it could not be written, after telling the
// sysop, so that nothing typed into the form is lost.
void Save(Form& f) {
    SessionState& s = f.s;
    PutConsoleText(s.platform.console, kKeyLineRow, kKeyLineCol, std::string(kSaveQuestionBlank, ' '), kKeyLineAttr);
    const std::string writing = "Writing " + f.fileName + " configuration file for " + s.door.gameName + "...";
    PutConsoleText(s.platform.console, kWritingRow, std::max(1, 40 - static_cast<int>(writing.size()) / 2), writing,
                   kHelpAttr);
    try {
        ReplaceFileWhole(f.path, ConfigFileText(f.values));
    } catch (const RunTimeError& e) {
        ClearHelpArea(f);
        PutConsoleText(s.platform.console, 18, kHelpLeft,
                       "Could not write " + f.fileName + ": " + ErrorText(e.number) + " (error " +
                           std::to_string(e.number) + "). Nothing was written.",
                       kFailureAttr);
        PutConsoleText(s.platform.console, 20, kHelpLeft, "Press any key to go back to the form.", kHelpAttr);
        FlushConsoleKeys(s.platform.keyboard);
        WaitConsoleKey(s);
        PutConsoleText(s.platform.console, kKeyLineRow, kKeyLineCol, kKeyLine, kKeyLineAttr);
        return;
    }
    PutConsoleText(s.platform.console, kWrittenRow, kWrittenCol, "Configuration file written.", kHelpAttr);
    ConsolePause(s, 3, false);
    s.platform.console.setAttribute(kHelpAttr);
    s.platform.console.clearScreen();
    int row = 1;
    for (const char* line : kClosingNote) {
        PutConsoleText(s.platform.console, row++, 1, line, kHelpAttr);
        // The note stays on the sysop's own screen once the door has given it back.
        s.ending.farewell += std::string(line) + "\n";
    }
    s.platform.console.gotoRC(row, 1);
    EndConsoleTool(s, 0);
}

int NextField(int field) { return field == kSetupFieldCount ? 1 : field + 1; }
int PreviousField(int field) { return field == 1 ? kSetupFieldCount : field - 1; }

}  // namespace

void SetupForm(SessionState& s, const std::string& fileName) {
    Form f{s, fileName, {}, {}};
    f.path = fileName.empty() || fileName[0] == '/' ? FindFileIgnoringCase("", fileName)
                                                    : FindFileIgnoringCase(s.door.gameDir, fileName);
    s.platform.console.showCursor(false);
    ShowConsoleMessage(s, kMsgSetupForm, false);
    if (s.platform.files.exists(f.path)) {
        Load(f);
    } else {
        PutConsoleText(s.platform.console, 18, 17, "Configuration File Not Found, Editing New File", kHelpAttr);
        ConsolePause(s, 3, true);
    }

    int field = 1;
    for (;;) {
        ShowHelp(f, field);
        const SetupField& d = FieldAt(field);
        std::string& value = ValueOf(f, field);
        const std::string shown = PadText(value, static_cast<size_t>(d.width));
        std::string text = shown;
        // Field 9 may leave field 10 a start just after its ".", for the next edit only.
        const size_t cursor = field == 10 && f.field10Cursor != std::string::npos ? f.field10Cursor : 0;
        f.field10Cursor = std::string::npos;
        const int key = FieldEditor(s, text, d.row, d.col, kEditAttr, kFieldExtendedKeysEnd, f.insert, cursor);
        // A value longer than its field stays whole unless the sysop changed what the field showed.
        if (value.size() <= static_cast<size_t>(d.width) || text != shown) value = text;
        if (key == kKeyEnter || key == kKeyEsc || key == kKeyUp || key == kKeyDown) {
            const SetupRuleResult rule = ApplySetupRule(f.values, field);
            f.field10Cursor = rule.field10Cursor;
            for (int other : rule.changedFields) ShowField(f, other);
        }
        ShowField(f, field);
        if (key == kKeyDown || key == kKeyEnter) {
            field = NextField(field);
        } else if (key == kKeyUp) {
            field = PreviousField(field);
        } else if (key == kKeyEsc && AskToSave(f)) {
            Save(f);
        }
    }
}

void RunSetup(SessionState& s) {
    s.hooks.inputPolicy = nullptr;  // a sysop's tool: keys only, no caller's limits
    std::string fileName = SetupFileName(s.door.commandLine, s.door.baseFileName);
    // A folder named on the command line holds the configuration under its usual name.
    if (!fileName.empty() && fileName.back() != '/' && IsFolder(fileName)) fileName += '/';
    if (!fileName.empty() && fileName.back() == '/') fileName += s.door.baseFileName + ".CFG";
    if (!s.platform.view) {
        EndConsoleTool(s, 1,
                       "the setup program needs the sysop's terminal: start the door with SETUP in the game "
                       "directory to write " + fileName);
    }
    SetupForm(s, fileName);
}

}  // namespace quill
