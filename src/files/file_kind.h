#pragma once
// Telling a regular file from the other things a name can stand for (a folder, a device, a pipe,
// a socket) before a file is read or written: opening a pipe waits for a writer for ever, a
// device may never stop giving bytes, and replacing either with a regular file breaks whatever
// reads or writes it. Also whether two names are one file, and a fingerprint of a file's bytes.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kurvex {

// "a folder", "a pipe (FIFO)", "a socket", "a device", "a special file"; empty for a regular file.
std::string special_kind(mode_t mode);

// Why `path` cannot be read as a file, in words for the user ("it is a pipe (FIFO), not a regular
// file", "it does not exist"); nothing when it is a readable regular file or a link to one. The
// file is never opened, so a pipe cannot hold the caller up.
std::optional<std::string> why_not_a_readable_file(const std::string& path);

// Opens a regular file for reading. A pipe or a device is never waited on: the file is opened
// without blocking, checked, and only then switched back to ordinary reads. The descriptor, or -1
// with `error` saying why in words for the user.
int open_regular_file(const std::string& path, std::string& error);

// Whether two names reach the same file: by device and inode when both exist (hard links,
// symbolic links, "./x" and "x"), by their absolute paths with links and "." and ".." resolved
// otherwise, so that two names of a file still to be written are told apart too.
bool same_file(const std::string& a, const std::string& b);

// A 64-bit fingerprint of a file's contents: its length with its first and last 64 KiB (the whole
// file when it is smaller than 128 KiB). A picture rewritten in place keeps its size and may keep
// its time stamp to the second, or have it set back; its bytes tell. Nothing when the file cannot
// be read (missing, not a regular file).
std::optional<std::uint64_t> content_fingerprint(const std::string& path);

}  // namespace kurvex
