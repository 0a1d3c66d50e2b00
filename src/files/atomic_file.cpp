#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "files/file_kind.h"

namespace kurvex {

namespace {

std::string reason(const char* step, int err) {
    return std::string(step) + ": " + std::generic_category().message(err);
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

bool write_at(int fd, std::string_view bytes, off_t at, int& err) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// Writes the bytes to a new file, flushes it to the disk and closes it. Nothing when all went
// well, else the failed step, with its error in `err`.
const char* write_flush_close(int fd, std::string_view bytes, int& err) {
    const char* step = nullptr;
    if (!write_at(fd, bytes, 0, err)) {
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

bool read_whole(int fd, std::string& out, std::size_t size, int& err) {
    out.assign(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;  // shorter than it said it was: changed meanwhile
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A file kept in memory while it is written in place is at most this large; the files this
// program writes are a few kilobytes, a rendered page some megabytes.
constexpr std::size_t kMaxKeptBytes = std::size_t(256) << 20;

// Where no file can be made beside the target but the target itself is writable (a folder the
// user may not add files to, a file system out of inodes), the target is written in place. Its
// old bytes are read first and put back should the write fail part way, so a full disk never
// leaves it cut short.
bool write_in_place(const std::filesystem::path& target, std::string_view bytes, std::string& error,
                    OldFile& old_file) {
    // O_NONBLOCK and O_NOFOLLOW: a pipe or a link put there since the target was looked at is
    // neither waited on nor followed.
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = reason("cannot write", errno);
        return false;
    }
    const auto refuse = [&](std::string why) {
        ::close(fd);
        error = std::move(why);
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(reason("cannot write", errno));
    if (!S_ISREG(st.st_mode)) return refuse("it is " + special_kind(st.st_mode) + ", not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxKeptBytes)
        return refuse("no file can be made beside it, and it is too large to be kept while it is written in place");
    int err = 0;
    std::string old;
    if (!read_whole(fd, old, static_cast<std::size_t>(st.st_size), err))
        return refuse(reason("cannot read the old file to keep it", err));
    // The room is asked for before any byte changes, so a full disk or quota refuses here with
    // the old file as it was; space held past its end is given back. A file system that cannot
    // reserve room goes on, with the old bytes to put back.
    if (bytes.size() > old.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        err = errno;
        (void)::ftruncate(fd, st.st_size);
        return refuse(reason("cannot write", err));
    }

    const char* step = nullptr;
    if (!write_at(fd, bytes, 0, err) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        if (err == 0) err = errno;
        step = "cannot write";
    } else if (::fsync(fd) != 0) {
        err = errno;
        step = "cannot flush to disk";
    }
    if (step == nullptr) {
        // Flushed to the disk: the new contents are in place whatever the close says.
        ::close(fd);
        return true;
    }

    // The old bytes go back where they were; they fit, since they were there a moment ago. Read
    // back to be sure before saying so.
    error = reason(step, err);
    std::string check;
    int ignored = 0;
    const bool restored = write_at(fd, old, 0, ignored) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 &&
                          ::fsync(fd) == 0 && read_whole(fd, check, old.size(), ignored) && check == old;
    ::close(fd);
    old_file = restored ? OldFile::PutBack : OldFile::Damaged;
    return false;
}

}  // namespace

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& error, OldFile* old_file) {
    OldFile unused = OldFile::Untouched;
    OldFile& fate = old_file ? *old_file : unused;
    fate = OldFile::Untouched;

    // What the name stands for, at the end of its links. Only a regular file is ever replaced: a
    // rename over /dev/null, a pipe or a socket would put a plain file in its place, and whatever
    // reads or writes it would break.
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    const int stat_error = exists ? 0 : errno;
    struct stat link {};
    const bool is_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (exists && !S_ISREG(old.st_mode)) {
        error = "it is " + special_kind(old.st_mode) + ", not a regular file";
        return false;
    }
    if (!exists && is_link) {
        // Writing would replace the link itself, which is not what its owner meant by it.
        error = stat_error == ELOOP ? "it is a symbolic link in a loop"
                                    : "it is a symbolic link to a file that does not exist";
        return false;
    }

    // A symbolic link to a regular file is written through, as an editor or the shell's ">" does:
    // the link stays and the file it points to gets the new contents.
    std::filesystem::path target = path;
    if (is_link) {
        std::error_code ec;
        target = std::filesystem::canonical(path, ec);
        if (ec) {
            error = "cannot follow the symbolic link: " + ec.message();
            return false;
        }
    }

    // A file the user protected stays protected: a rename would replace it although a plain
    // overwrite would be refused. A file without any write permission counts as protected even
    // for a user (root) whom the system would let through.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        error = reason("cannot write", EACCES);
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
        if (exists) return write_in_place(target, bytes, error, fate);
        error = reason("cannot create temporary file", create_error);
        return false;
    }

    // The new file takes the old one's permissions and, where the system allows, its owner; a new
    // target gets 0666 less the umask.
    if (exists) {
        (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }

    int err = 0;
    const char* step = write_flush_close(fd, bytes, err);
    // Whatever took the target's place while the new file was written is looked at again: only a
    // regular file, or nothing, is renamed over.
    struct stat now {};
    if (step == nullptr && ::lstat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        ::unlink(temp.c_str());
        error = S_ISLNK(now.st_mode) ? std::string("it became a symbolic link while it was written")
                                     : "it is " + special_kind(now.st_mode) + ", not a regular file";
        return false;
    }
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
