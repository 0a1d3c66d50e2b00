#pragma once
// Replacing a file so that a reader sees either the old contents or the new, never a mixture.
#include <string>
#include <string_view>

namespace kurvex {

// Writes `bytes` exactly as given (no line-end translation) to a new file in the same folder as
// `path`, flushes it to the disk and renames it over `path`. The replacement keeps the old file's
// permission bits; a symbolic link at `path` is followed, so the file it points to is replaced.
// On failure the temporary file is removed, whatever was at `path` is left as it was, `error`
// gets a short reason ("cannot create temporary file: No such file or directory") and the
// result is false. On success `error` is left alone.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace kurvex
