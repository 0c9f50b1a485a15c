// Replacing a file whole: the new content is written beside it, flushed to the disk and renamed
// over the old file, so that a crash leaves either the old file or the new one, never half of it.
#pragma once
#include <string>
#include <string_view>

namespace quill {

// Writes `bytes` as the new content of `path` (created when missing). An existing file keeps its
// permissions; a symbolic link keeps pointing at the file it names, which is the one replaced.
// Throws RunTimeError (with the door's error number and the path) when it cannot; the old file is
// then left as it was.
void ReplaceFileWhole(const std::string& path, std::string_view bytes);

}  // namespace quill
