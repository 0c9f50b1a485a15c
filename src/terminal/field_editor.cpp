/*
 * Edits a fixed-width text field: FieldEditKey applies one key's editing rule to a FieldEdit, and
 * FieldEditor draws the field and feeds it keys. The text never changes length: insert-mode typing
 * drops the trailing blank to make room, and every deletion appends a blank at the end.
 * FieldEditor copies the caller's text, cursor and Insert state into a FieldEdit and redraws the
 * field and console cursor before each key. Once FieldEditKey returns a non-zero ending key, it
 * writes the text and Insert state back.
 */
#include "terminal/field_editor.h"

#include "platform/console.h"
#include "terminal/console_keys.h"

namespace quill {
namespace {

bool IsBlank(char c) { return c == ' '; }

// Just past the last non-blank character (0 for a blank field).
size_t EndOfText(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return end;
}

// Skips blanks to the left, then the word's characters, landing on a word's first character: in
// "one two  three " from 14 it gives 9, and from 6, inside "two", it gives 4.
size_t PreviousWord(const std::string& text, size_t at) {
    while (at > 0 && IsBlank(text[at - 1])) --at;
    while (at > 0 && !IsBlank(text[at - 1])) --at;
    return at;
}

// Leaves the current word, then skips the blanks after it. In "one two  three " from 9 no word
// follows, so it returns 14, the end of the text. In "one      " from 6, the text ends at 3,
// behind the cursor, so the cursor stays at 6.
size_t NextWord(const std::string& text, size_t at) {
    const size_t from = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size()) return at;
    // No word follows: just past the last one, unless the cursor is already beyond it.
    const size_t end = EndOfText(text);
    return end > from ? end : from;
}

// The character a typed key puts into the field, or -1 when the key types nothing there.
int TypedCharacter(int key, unsigned options) {
    // Control codes, DEL (127) and the extended-key codes above 255 type nothing.
    if (key < 32 || key > 255 || key == 127) return -1;
    // Only typed keys are filtered; digits-only leaves non-digits already in the text alone.
    if ((options & kFieldDigitsOnly) && (key < '0' || key > '9')) return -1;
    if ((options & kFieldUpperCase) && key >= 'a' && key <= 'z') return key - 'a' + 'A';
    return key;
}

void Type(FieldEdit& e, char c) {
    const size_t width = e.text.size();
    // A cursor at the width is just past the field, where nothing can be typed.
    if (e.cursor >= width) return;
    if (e.insert) {
        // Insert needs a blank last character: in the full field "abcdefgh" a typed character is
        // refused and the cursor stays.
        if (!IsBlank(e.text[width - 1])) return;  // the last character would fall off
        e.text.erase(width - 1, 1);
        e.text.insert(e.cursor, 1, c);
    } else {
        e.text[e.cursor] = c;
    }
    ++e.cursor;
}

// Closes the text up over position `at` and appends a blank, so the width holds; a position past
// the field changes nothing.
void DeleteAt(FieldEdit& e, size_t at) {
    if (at >= e.text.size()) return;
    e.text.erase(at, 1);
    e.text.push_back(' ');
}

}  // namespace

int FieldEditKey(FieldEdit& e, int key, unsigned options) {
    const size_t width = e.text.size();
    // A cursor given past the field is brought back to its end: 9 in a 2-wide field becomes 2.
    if (e.cursor > width) e.cursor = width;
    switch (key) {
        case kKeyEnter:
        case kKeyEsc: return key;
        case kKeyBackspace:
            // Backspace moves left, then deletes there, so "abcd" at 4 becomes "abc " at 3.
            if (e.cursor > 0) {
                --e.cursor;
                DeleteAt(e, e.cursor);
            }
            return 0;
        case kKeyDelete: DeleteAt(e, e.cursor); return 0;
        case kKeyLeft:
            if (e.cursor > 0) --e.cursor;
            return 0;
        case kKeyRight:
            if (e.cursor < width) ++e.cursor;
            return 0;
        case kKeyCtrlLeft: e.cursor = PreviousWord(e.text, e.cursor); return 0;
        case kKeyCtrlRight: e.cursor = NextWord(e.text, e.cursor); return 0;
        case kKeyHome: e.cursor = 0; return 0;
        case kKeyEnd: e.cursor = EndOfText(e.text); return 0;
        case kKeyCtrlEnd:
            // Blanks from the cursor to the end but leaves the cursor where it is.
            for (size_t i = e.cursor; i < width; ++i) e.text[i] = ' ';
            return 0;
        case kKeyInsert: e.insert = !e.insert; return 0;
        default: break;
    }
    // Extended keys that reach here are not editing keys; they end the edit only with
    // kFieldExtendedKeysEnd and are ignored otherwise.
    if (key >= kExtendedKey) return (options & kFieldExtendedKeysEnd) ? key : 0;
    if (const int c = TypedCharacter(key, options); c >= 0) Type(e, static_cast<char>(c));
    return 0;
}

int FieldEditor(SessionState& s, std::string& text, int row, int col, uint8_t attribute, unsigned options,
                bool& insert, size_t cursor) {
    FieldEdit e{text, cursor, insert};
    if (e.cursor > e.text.size()) e.cursor = e.text.size();
    int ended = 0;
    while (ended == 0) {
        PutConsoleText(s.platform.console, row, col, e.text, attribute);
        // A cursor just past a field that ends at the last column would fall off screen, so its
        // column is held at kCols.
        const int at = col + static_cast<int>(e.cursor);
        s.platform.console.gotoRC(row, at > Console::kCols ? Console::kCols : at);
        s.platform.console.showCursor(true);
        ended = FieldEditKey(e, WaitConsoleKey(s), options);
    }
    PutConsoleText(s.platform.console, row, col, e.text, attribute);
    s.platform.console.showCursor(false);
    // Only the text and the Insert state go back to the caller; the cursor position is dropped.
    text = e.text;
    insert = e.insert;
    return ended;
}

}  // namespace quill
