#pragma once
// The readers take file names, so each input is written to a file first, in a private working
// directory (in memory where the system has one: the preferences repair syncs what it writes).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kurvex::fuzz {

inline std::filesystem::path& work_dir() {
    static std::filesystem::path dir;
    return dir;
}

inline void enter_work_dir() {
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "kurvex-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    work_dir() = pattern;
    std::filesystem::current_path(work_dir());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(work_dir(), ignored);
    });
}

inline void put(const char* name, const std::uint8_t* data, std::size_t size) {
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

inline std::string get(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A broken promise of the code under test: libFuzzer keeps the input that led here.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

}  // namespace kurvex::fuzz
