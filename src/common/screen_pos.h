// A place on the 80 by 25 text screen: row and column, both counted from 1.
#pragma once

namespace quill {

struct ScreenPos {
    int row;
    int col;
};

}  // namespace quill
