/*
 * Turns what a name stands for into words for the user, from stat and fstat modes and errno codes,
 * and opens only regular files, without ever blocking on a pipe or a device. open_regular_file
 * opens non-blocking, checks the mode and only then restores ordinary reads, and
 * content_fingerprint reads through it. same_file compares device and inode, or resolved paths
 * when either name is missing. The fingerprint hashes the file's size, then either its whole bytes
 * or its first and last 64 KiB, with a small word mixer.
 */
#include "files/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kurvex {

namespace {

// Errors from stat or open map to fixed phrases, and any other code falls back to the system's own
// message.
std::string unreachable(int err) {
    switch (err) {
        case ENOENT: return "it does not exist";
        case ENOTDIR: return "a part of its path is not a folder";
        case EACCES: return "you do not have permission to open it or a folder on its path";
        case ENAMETOOLONG: return "its path is too long";
        case ELOOP: return "its path has a loop of symbolic links";
        default: return "it cannot be reached: " + std::generic_category().message(err);
    }
}

std::string not_regular(mode_t mode) { return "it is " + special_kind(mode) + ", not a regular file"; }

// Loops over short and interrupted reads. It returns false on an error or on end of file before
// `size` bytes, so a file that shrank after fstat fails instead of hashing unread bytes.
bool read_at(int fd, char* out, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

// A fast mix of 8-byte words; it only has to tell a rewritten picture from the one loaded.
class Hash {
public:
    // Whole 8-byte words are copied in memory order. The 0 to 7 leftover bytes are packed behind
    // their count, so the tail "ab" mixes 0x26162: 2, then 0x261, then 0x26162. A tail word is
    // mixed even when nothing is left over.
    void add(const char* p, std::size_t n) {
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        std::uint64_t tail = n;
        for (std::size_t i = 0; i < n; ++i) tail = (tail << 8) | static_cast<unsigned char>(p[i]);
        mix(tail);
    }
    void mix(std::uint64_t w) {
        h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 31;
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::string special_kind(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

// stat follows links, and access checks read permission without opening, so a pipe cannot block
// here.
std::optional<std::string> why_not_a_readable_file(const std::string& path) {
    if (path.empty()) return "no file is named";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return unreachable(errno);
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    if (::access(path.c_str(), R_OK) != 0)
        return errno == EACCES ? "you do not have permission to read it"
                               : "it cannot be read: " + std::generic_category().message(errno);
    return std::nullopt;
}

int open_regular_file(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file is named";
        return -1;
    }
    // Without O_NONBLOCK the open of a pipe waits for a writer, and that of some devices for the
    // device; a regular file ignores it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A socket cannot be opened at all: say what it is rather than "no such device".
        const int err = errno;
        struct stat st {};
        // When stat also fails, or finds a regular file, the open's own errno is what gets
        // reported.
        error = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? not_regular(st.st_mode) : unreachable(err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = unreachable(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = not_regular(st.st_mode);
        ::close(fd);
        return -1;
    }
    // If F_GETFL fails the descriptor stays non-blocking, which a regular file ignores.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // If absolute fails, the given path is only normalized. weakly_canonical resolves links in the
    // part of the path that exists.
    const auto resolved = [](const std::string& p) {
        std::error_code ec;
        const std::filesystem::path abs = std::filesystem::absolute(p, ec);
        if (ec) return std::filesystem::path(p).lexically_normal();
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(abs, ec);
        return ec ? abs.lexically_normal() : canonical.lexically_normal();
    };
    return resolved(a) == resolved(b);
}

std::optional<std::uint64_t> content_fingerprint(const std::string& path) {
    constexpr std::size_t kBlock = 64 << 10;
    std::string error;
    const int fd = open_regular_file(path, error);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    Hash hash;
    hash.mix(size);
    // A 200 KiB file hashes bytes 0 to 64 KiB and 136 to 200 KiB. An empty file reads nothing and
    // hashes its size 0 and an empty tail.
    std::vector<char> buffer(std::min(size, 2 * kBlock));
    bool ok = true;
    if (size <= 2 * kBlock) {
        ok = read_at(fd, buffer.data(), size, 0);
    } else {
        ok = read_at(fd, buffer.data(), kBlock, 0) &&
             read_at(fd, buffer.data() + kBlock, kBlock, static_cast<off_t>(size - kBlock));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    hash.add(buffer.data(), buffer.size());
    return hash.value();
}

}  // namespace kurvex
