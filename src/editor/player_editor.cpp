/*
 * Runs a sysop's console editor over the player file, with a list screen of record names that
 * leads to a field-by-field record screen and back again. PlayerEditor counts the records once and
 * then calls ListScreen forever. Each pass rereads every name, and Enter hands the selected record
 * number to EditRecord, which returns to a fresh list pass. Every read and write opens the file
 * anew inside WithShareRetry. The shared Editor carries the session, the path, the record count
 * and the Insert state from one field edit to the next. A record is written only through
 * WriteIfUnchanged, which compares the file's current bytes with those loaded when editing began.
 */
#include "editor/player_editor.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "message_numbers.h"
#include "common/errors.h"
#include "common/records.h"
#include "editor/record_fields.h"
#include "records/player_store.h"
#include "platform/console.h"
#include "platform/files.h"
#include "terminal/console_keys.h"
#include "terminal/error_trap.h"
#include "terminal/field_editor.h"
#include "terminal/help_art.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

// The list shows ten names at a time, on rows 8 to 17; a selection moving past either end scrolls
// the block instead of moving the highlight row.
constexpr int kListTop = 8, kListBottom = 17, kListRows = kListBottom - kListTop + 1;
// Names are drawn from column 26, but a highlighted entry starts one column earlier with a space
// on each side. With 30-column names it runs from column 25 to 56, which is why the scrolled block
// ends at column 56.
constexpr int kNameCol = 26, kEntryCol = 25, kScrollRight = 56;
constexpr uint8_t kEntryAttr = 0x07;     // light grey on black
constexpr uint8_t kSelectedAttr = 0x70;  // black on light grey
constexpr uint8_t kScrollFill = 0x7C;
constexpr uint8_t kValueAttr = 0x0E;     // yellow on black
constexpr uint8_t kEditAttr = 0x70;
constexpr uint8_t kHelpAttr = 0x07;
constexpr uint8_t kNoticeAttr = 0x0F;    // bright white on black
constexpr uint8_t kProblemAttr = 0x0C;   // light red on black

constexpr int kHelpTop = 20, kHelpBottom = 22, kHelpCol = 8, kHelpWidth = 64;
// Save notices and their prompts use rows 17 and 18 of the record screen; the saving line starts
// further right at kSavingCol.
constexpr int kNoticeRow = 17, kNoticeCol = 8, kNoticeWidth = 64, kSavingCol = 32;
constexpr int kListNoticeRow = 20;  // below the list's frame

constexpr size_t kNameSize = PlayerLayout::kName.width;

// State shared by every step of one editor run. recordCount is fixed when the editor starts, so
// records added later are not listed. Records lost later show as blank names or bring a notice
// when opened.
struct Editor {
    SessionState& s;
    std::string path;
    int recordCount = 0;
    bool insert = false;  // the keyboard's Insert state
};

// Opens the player file anew for each use. Each caller opens, uses and drops it within one
// WithShareRetry call, so a retry reopens it.
PlayerFile OpenPlayers(Editor& e, PlayerFile::Access access) {
    return PlayerFile::Open(e.s.platform.files, e.path, access, e.s.door.multiNode);
}

// Record `number`; nothing when the file no longer holds it.
std::optional<PlayerRecord> ReadRecord(Editor& e, int number) {
    // The whole open-and-read is retried, not just the read.
    return WithShareRetry(e.s, [&] { return OpenPlayers(e, PlayerFile::Access::Read).read(number); });
}

// The 30-byte names of records 1 to recordCount; a record the file lost meanwhile has a blank one.
std::vector<std::string> ReadNames(Editor& e) {
    // One readAll serves every name, so a list pass opens the file once rather than once per
    // record.
    const PlayerRecords all = WithShareRetry(e.s, [&] { return OpenPlayers(e, PlayerFile::Access::Read).readAll(); });
    std::vector<std::string> names;
    // Only the first recordCount records are listed, even if the file has grown since the count.
    for (int r = 1; r <= e.recordCount; ++r)
        names.push_back(all.holds(r) ? std::string(all.name(r)) : std::string(kNameSize, ' '));
    return names;
}

enum class WriteOutcome { Written, Changed, Busy };

// Writes the record only when the file still holds `loaded` at its place, checked and written
// under one exclusive lock in multi-node operation.
WriteOutcome WriteIfUnchanged(Editor& e, int number, const PlayerRecord& loaded, const PlayerRecord& record) {
    SessionState& s = e.s;
    try {
        return WithShareRetry(s, [&] {
            PlayerFile f = OpenPlayers(e, PlayerFile::Access::Exclusive);
            const std::optional<PlayerRecord> now = f.read(number);
            // Compares whole encodings byte for byte; a record that vanished or differs anywhere
            // counts as changed and is not written.
            if (!now || now->encode() != loaded.encode()) return WriteOutcome::Changed;
            f.write(number, record);
            return WriteOutcome::Written;
        });
    } catch (const RunTimeError& err) {
        // Only a permission refusal becomes Busy; any other error still propagates.
        if (err.number != kErrPermissionDenied) throw;
        return WriteOutcome::Busy;  // another node held the file through every retry
    }
}

// A notice the sysop acknowledges with a key; it is blanked afterwards.
void Acknowledge(Editor& e, int row, const std::string& line, uint8_t attr, const std::string& prompt) {
    // Both rows are cleared first so a shorter line does not leave the end of an earlier notice
    // visible.
    BlankConsoleArea(e.s, row, row + 1, kNoticeCol, kNoticeWidth, kHelpAttr);
    // The line is cut to the 64 columns of the notice area; the prompt is not cut.
    PutConsoleText(e.s.platform.console, row, kNoticeCol, line.substr(0, kNoticeWidth), attr);
    PutConsoleText(e.s.platform.console, row + 1, kNoticeCol, prompt, kHelpAttr);
    // Keys pressed before the notice appeared are discarded, so they cannot acknowledge it unread.
    FlushConsoleKeys(e.s.platform.keyboard);
    WaitConsoleKey(e.s);
    BlankConsoleArea(e.s, row, row + 1, kNoticeCol, kNoticeWidth, kHelpAttr);
}

void ShowValue(Editor& e, int field, const std::string& text) {
    // Fields are numbered from 1, so field 1 is kRecordFields[0].
    const RecordField& f = kRecordFields[static_cast<size_t>(field - 1)];
    // Padding to the field width overwrites any longer text left from an earlier value.
    PutConsoleText(e.s.platform.console, f.row, kRecordFieldCol, PadText(text, static_cast<size_t>(f.width)),
                   kValueAttr);
}

void ShowRecordHelp(Editor& e, int field) {
    // Rows 20 to 22 are blanked first because help texts differ in length; each help line carries
    // its own row and column.
    BlankConsoleArea(e.s, kHelpTop, kHelpBottom, kHelpCol, kHelpWidth, kHelpAttr);
    for (const RecordHelpLine& h : RecordHelp(field))
        PutConsoleText(e.s.platform.console, h.row, h.col, h.text, kHelpAttr);
}

// The leave question: true to save, false to leave the record as it is.
bool AskToSave(Editor& e) {
    ShowConsoleMessage(e.s, kMsgEditorLeave, false);
    FlushConsoleKeys(e.s.platform.keyboard);  // keys typed before the question do not answer it
    for (;;) {
        const int key = WaitConsoleKey(e.s);
        // Esc answers save and A leaves. Every other key, Enter included, is ignored and the
        // question stays.
        if (key == kKeyEsc) return true;
        if (key == 'A' || key == 'a') return false;
    }
}

// Edits record `number`; returns when the sysop leaves it (saved or not).
void EditRecord(Editor& e, int number) {
    SessionState& s = e.s;
    // Read once; this copy is both the starting point of the edit and the reference
    // WriteIfUnchanged compares against.
    const std::optional<PlayerRecord> loaded = ReadRecord(e, number);
    if (!loaded) {
        Acknowledge(e, kListNoticeRow, "Record " + std::to_string(number) + " is no longer in the player file.",
                    kProblemAttr, "Press any key to go back to the list.");
        return;
    }
    RecordTexts texts = RecordToTexts(*loaded);
    // A stored value wider than its field could not be shown whole, so the record is refused
    // before the record screen is drawn.
    if (const int field = OverlongField(texts); field > 0) {
        const RecordField& f = kRecordFields[static_cast<size_t>(field - 1)];
        Acknowledge(e, kListNoticeRow,
                    "Record " + std::to_string(number) + " cannot be edited: its " + std::string(f.label) + " " +
                        texts[static_cast<size_t>(field - 1)] + " is wider than " + std::to_string(f.width) +
                        " columns.",
                    kProblemAttr, "Press any key to go back to the list.");
        return;
    }

    // Draws the record screen and then every value once; after that only the field just left is
    // redrawn.
    ShowConsoleMessage(s, kMsgEditorRecord, true);
    for (int field = 1; field <= kRecordFieldCount; ++field) ShowValue(e, field, texts[static_cast<size_t>(field - 1)]);
    int field = 1;
    for (;;) {
        ShowRecordHelp(e, field);
        const RecordField& f = kRecordFields[static_cast<size_t>(field - 1)];
        std::string& text = texts[static_cast<size_t>(field - 1)];
        // The padded text stays in texts; it is what TextsToRecord converts on saving.
        text = PadText(text, static_cast<size_t>(f.width));
        // The returned key decides the next step. e.insert is the one shared Insert state, so it
        // carries over between fields and records.
        const int key = FieldEditor(s, text, f.row, kRecordFieldCol, kEditAttr, f.options | kFieldExtendedKeysEnd,
                                    e.insert);
        ShowValue(e, field, text);
        if (key == kKeyDown || key == kKeyEnter) {
            // Down and Enter wrap from the last field to the first; Up wraps the other way.
            field = field == kRecordFieldCount ? 1 : field + 1;
            continue;
        }
        if (key == kKeyUp) {
            field = field == 1 ? kRecordFieldCount : field - 1;
            continue;
        }
        // Any other key keeps the same field and edits it again.
        if (key != kKeyEsc) continue;
        // Answering A discards every change made on this record screen.
        if (!AskToSave(e)) return;

        BlankConsoleArea(s, kNoticeRow, kNoticeRow, kNoticeCol, kNoticeWidth, kNoticeAttr);
        PutConsoleText(s.platform.console, kNoticeRow, kSavingCol, "Saving Changes...", kNoticeAttr);
        // Conversion happens only on saving, so a field may hold an invalid value while the sysop
        // moves between fields.
        const RecordFromTexts changed = TextsToRecord(texts);
        if (!changed.ok) {
            Acknowledge(e, kNoticeRow, "Not saved. " + changed.problem, kProblemAttr,
                        "Press any key to correct it.");
            // The cursor goes to the field the problem is in; for example, a score beyond the
            // money range returns to the score field.
            field = changed.field;
            continue;
        }
        switch (WriteIfUnchanged(e, number, *loaded, changed.record)) {
            // After a write the calling list pass ends, and the next pass rereads the names.
            case WriteOutcome::Written: return;
            // The edits are dropped; reopening the record starts from the version now in the file.
            case WriteOutcome::Changed:
                Acknowledge(e, kNoticeRow, "Not saved: a game saved this record since you opened it.", kProblemAttr,
                            "Press any key to go back to the list and open it again.");
                return;
            // Busy keeps the edited texts and the cursor's field, so pressing Esc again retries
            // the whole save.
            case WriteOutcome::Busy:
                Acknowledge(e, kNoticeRow, "Not saved: another node kept the player file locked.", kProblemAttr,
                            "Press any key to go on editing; Esc tries again.");
                continue;
        }
    }
}

void ShowEntry(Editor& e, int row, const std::string& name, uint8_t attr) {
    // One space on each side widens the highlight by a column at each end of the name.
    PutConsoleText(e.s.platform.console, row, kEntryCol, " " + name + " ", attr);
}

// One pass of the list screen; returns after a record was edited.
void ListScreen(Editor& e) {
    SessionState& s = e.s;
    // Names are reread on every pass, so a name changed on the record screen shows when the list
    // returns.
    const std::vector<std::string> names = ReadNames(e);
    ShowConsoleMessage(s, kMsgEditorList, true);
    // With fewer than ten records the lower rows stay as the list message drew them.
    for (int i = 0; i < std::min(e.recordCount, kListRows); ++i)
        PutConsoleText(s.platform.console, kListTop + i, kNameCol, names[static_cast<size_t>(i)], kEntryAttr);
    // selected is the 1-based record number and row is its screen row. They move together until
    // row reaches an edge; after that only selected moves and the block scrolls. For example, from
    // record 10 on row 17, Down selects 11 and scrolls, leaving 11 on row 17.
    int selected = 1, row = kListTop;
    auto name = [&] { return names[static_cast<size_t>(selected - 1)]; };
    ShowEntry(e, row, name(), kSelectedAttr);
    for (;;) {
        const int key = WaitConsoleKey(s);
        if (key == kKeyUp || key == kKeyDown) {
            // The old entry is redrawn plain before moving. When a move is refused at either end,
            // the same entry is redrawn highlighted.
            ShowEntry(e, row, name(), kEntryAttr);
            if (key == kKeyUp && selected > 1) {
                --selected;
                if (row > kListTop) --row;
                else ScrollBlock(s.platform.console, kListTop, kNameCol, kListBottom, kScrollRight, -1, kScrollFill);
            } else if (key == kKeyDown && selected < e.recordCount) {
                ++selected;
                if (row < kListBottom) ++row;
                else ScrollBlock(s.platform.console, kListTop, kNameCol, kListBottom, kScrollRight, 1, kScrollFill);
            }
            ShowEntry(e, row, name(), kSelectedAttr);
        } else if (key == kKeyEnter) {
            // Returning after an edit starts a new pass with record 1 selected.
            EditRecord(e, selected);
            return;
        } else if (key == kKeyEsc) {
            // Clears the screen in the plain attribute before ending with code 0.
            s.platform.console.setAttribute(kHelpAttr);
            s.platform.console.clearScreen();
            EndConsoleTool(s, 0);
        }
    }
}

}  // namespace

void PlayerEditor(SessionState& s) {
    // The path is the game file with the .DAT ending; the count is taken once, here, for the whole
    // run.
    Editor e{s, s.GameFile(".DAT")};
    s.platform.console.showCursor(false);
    // A missing file or one shorter than a record gives a count below 1, and the file is only read
    // here.
    e.recordCount = WithShareRetry(s, [&] { return OpenPlayers(e, PlayerFile::Access::Read).count(); });
    if (e.recordCount < 1) {
        s.platform.console.setAttribute(kHelpAttr);
        s.platform.console.clearScreen();
        s.platform.console.write("No Records To Edit...");
        s.platform.console.gotoRC(2, 1);
        EndConsoleTool(s, 0);
    }
    // ListScreen returns after each edit, so this loop ends only through EndConsoleTool.
    for (;;) ListScreen(e);
}

void RunPlayerEditor(SessionState& s) {
    s.hooks.inputPolicy = nullptr;  // a sysop's tool: keys only, no caller's limits
    // Without a view the editor ends with code 1 before the player file is opened.
    if (!s.platform.view)
        EndConsoleTool(s, 1, "the player data editor needs the sysop's terminal: start the door with EDIT there");
    PlayerEditor(s);
}

}  // namespace quill
