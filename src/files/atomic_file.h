#pragma once
// Replacing a file so that a reader sees either the old contents or the new, never a mixture.
#include <string>
#include <string_view>

namespace kurvex {

// What a failed write did to the file that was at the target.
enum class OldFile {
    Untouched,  // never written to (or there was none)
    PutBack,    // written over in place, then given its old bytes again, checked byte for byte
    Damaged,    // written over in place, and its old bytes could not be put back
};

// Writes `bytes` exactly as given (no line-end translation) to a new file in the same folder as
// `path`, flushes it to the disk and renames it over `path`. The replacement keeps the old file's
// permission bits; a symbolic link at `path` is followed, so the file it points to is replaced.
// Only a regular file is ever replaced: a folder, a device, a pipe or a socket at `path` (or at
// the end of its links), and a link to nothing, are refused untouched.
// Where no file can be made beside the target (a folder closed to new files, no free inodes) the
// target is written in place, its old bytes kept to be put back should that fail.
// On failure the temporary file is removed, `error` gets a short reason ("cannot create temporary
// file: No such file or directory", "it is a pipe (FIFO), not a regular file"), `old_file` (when
// given) says what became of the file at `path`, and the result is false. On success `error` is
// left alone.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& error,
                           OldFile* old_file = nullptr);

}  // namespace kurvex
