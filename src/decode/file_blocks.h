#pragma once
// Blocks of a file's bytes for a decoder that reads its data in large pieces (the bitmap's rows):
// each is mapped from the file where the system allows it, so that the bytes are read where the
// system keeps them instead of being copied out first, and read into a buffer otherwise. Only
// the block last asked for is held, so that no more than one counts as the program's memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace kurvex::decode {

class FileBlocks {
public:
    explicit FileBlocks(std::FILE* file) : file_(file) {}
    FileBlocks(const FileBlocks&) = delete;
    FileBlocks& operator=(const FileBlocks&) = delete;
    ~FileBlocks() { release(); }

    // Bytes [at, at + n) of the file, held until the next block is asked for; null when they
    // cannot be read.
    const unsigned char* get(std::int64_t at, std::size_t n);

    // Runs read over the block last asked for. A file another program shortens meanwhile leaves
    // the mapped block's pages past its new end without bytes: touching one is a fault, which
    // ends read where it is and makes this false. read must own nothing that needs destroying
    // while it touches the block (it is left without unwinding).
    bool read_safely(const std::function<void()>& read);

    // Whether blocks are mapped (false once mapping has failed and they are read instead).
    bool mapping() const { return map_files_; }

private:
    void release();
    std::FILE* file_;
    bool map_files_ = true;
    void* mapped_ = nullptr;
    std::size_t mapped_length_ = 0;
    std::vector<unsigned char> buffer_;
};

}  // namespace kurvex::decode
