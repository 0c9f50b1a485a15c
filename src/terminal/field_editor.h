// The console's field editor: a text of fixed width edited in place on the local screen, as the
// setup program and the player data editor use it. FieldEditKey holds the editing rules alone;
// FieldEditor draws the field and takes the sysop's keys until one ends the edit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/session_state.h"

namespace quill {

// Options of an edit (combine with |).
enum FieldOption : unsigned {
    kFieldPlain = 0,
    kFieldUpperCase = 1,         // letters typed are turned into capitals
    kFieldDigitsOnly = 2,        // only digits may be typed (what the text holds stays)
    kFieldExtendedKeysEnd = 4,   // every extended key that is not an editing key ends the edit
};

// A field being edited: its text (always as wide as the field), the cursor (0 to the width; the
// width itself is just past the field) and the keyboard's Insert state.
struct FieldEdit {
    std::string text;
    size_t cursor = 0;
    bool insert = false;
};

// Applies one key (a WaitConsoleKey code) to the field. Returns 0 while the edit goes on, or the
// key that ends it: Enter, Esc, and with kFieldExtendedKeysEnd every extended key that is not one
// of Left, Right, Ctrl-Left, Ctrl-Right, Home, End, Ctrl-End, Delete and Insert.
//
// Printable characters (32-126 and 128-255) are inserted (Insert on) or overwrite the character
// at the cursor; a character that would push a non-blank off the field's end, or one typed past
// the end, is not taken. Backspace deletes left of the cursor and Delete at it, the text closing up
// and a blank entering at the end. Ctrl-Left and Ctrl-Right move to the start of the previous or
// next word, Home to the field's start, End just past its last non-blank, Ctrl-End blanks from the
// cursor on, Insert switches the Insert state. Control characters are ignored.
int FieldEditKey(FieldEdit& edit, int key, unsigned options);

// Edits `text` in place at row, col in `attribute` until a key ends the edit, and returns that key.
// The text keeps its length; the cursor starts at `cursor` (cut to the field). `insert` is the
// keyboard's Insert state, kept from one edit to the next by the caller.
int FieldEditor(SessionState& s, std::string& text, int row, int col, uint8_t attribute, unsigned options,
                bool& insert, size_t cursor = 0);

}  // namespace quill
