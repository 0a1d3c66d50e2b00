#pragma once
// Reading a user file whole, with a ceiling on how much is read.
#include <cstddef>
#include <string>

namespace kurvex {

struct BoundedRead {
    bool ok = false;         // false: the file could not be opened or read; `error` says why
                             // ("it does not exist", "it is a pipe (FIFO), not a regular file")
    std::string bytes;       // at most `limit` bytes from the start of the file
    bool truncated = false;  // the file holds more than `limit` bytes
    std::string error;
};

// Reads at most `limit` bytes of a regular file. Folders, devices and pipes are refused without
// being read, so a wrongly chosen name can neither hang nor flood the program.
BoundedRead read_file_bounded(const std::string& path, std::size_t limit);

}  // namespace kurvex
