#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace kurvex {

namespace {

std::string reason(const char* step, int err) {
    return std::string(step) + ": " + std::generic_category().message(err);
}

// The file that `path` names, following a symbolic link so that the link survives the rename.
std::filesystem::path resolve_target(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path resolved = std::filesystem::canonical(path, ec);
        if (!ec) return resolved;
    }
    return path;
}

// A name beside the target that no other writer picks: the process id, a counter and a random
// number. Hidden with a leading dot, and cut short so that it stays within the 255 bytes that
// most file systems allow for a name.
std::filesystem::path temporary_name(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    std::string base = target.filename().string();
    if (base.size() > 200) base.resize(200);
    const std::string name = "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + "-" +
                             std::to_string(random() % 1000000);
    return target.parent_path() / name;
}

bool write_all(int fd, std::string_view bytes, int& err) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the bytes to an open file, cuts it there when `truncate` (an old file may be longer),
// flushes it to the disk and closes it. Nothing when all went well, else the failed step, with
// its error in `err`.
const char* write_flush_close(int fd, std::string_view bytes, bool truncate, int& err) {
    const char* step = nullptr;
    if (!write_all(fd, bytes, err)) {
        step = "cannot write";
    } else if (truncate && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        err = errno;
        step = "cannot write";
    } else if (::fsync(fd) != 0) {
        err = errno;
        step = "cannot flush to disk";
    }
    if (::close(fd) != 0 && step == nullptr) {
        err = errno;
        step = "cannot write";
    }
    return step;
}

// Where no file can be created beside the target but the target itself is writable (a folder
// the user may not add files to), the target is overwritten in place. A failure part way through
// can then leave it damaged, which is the price of any plain overwrite.
bool write_in_place(const std::filesystem::path& target, std::string_view bytes, std::string& error) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot write", errno);
        return false;
    }
    int err = 0;
    if (const char* step = write_flush_close(fd, bytes, true, err)) {
        error = reason(step, err);
        return false;
    }
    return true;
}

}  // namespace

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& error) {
    const std::filesystem::path target = resolve_target(path);

    // A file the user protected stays protected: a rename would replace it although a plain
    // overwrite would be refused. A file without any write permission counts as protected even
    // for a user (root) whom the system would let through.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISREG(old.st_mode) &&
        (::access(target.c_str(), W_OK) != 0 || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        error = reason("cannot write", EACCES);
        return false;
    }
    if (exists && S_ISDIR(old.st_mode)) {
        error = reason("cannot write", EISDIR);
        return false;
    }

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temporary_name(target).string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int create_error = errno;
        if (exists && S_ISREG(old.st_mode)) return write_in_place(target, bytes, error);
        error = reason("cannot create temporary file", create_error);
        return false;
    }

    // The new file takes the old one's permissions and, where the system allows, its owner; a new
    // target gets 0666 less the umask.
    if (exists && S_ISREG(old.st_mode)) {
        (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }

    int err = 0;
    const char* step = write_flush_close(fd, bytes, false, err);
    if (step == nullptr && ::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        step = "cannot replace the file";
    }
    if (step != nullptr) {
        ::unlink(temp.c_str());
        error = reason(step, err);
        return false;
    }

    // Make the rename itself durable. The new contents are already in place, so a folder that
    // cannot be synced does not make the write fail.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace kurvex
