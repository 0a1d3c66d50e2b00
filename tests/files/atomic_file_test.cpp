#include "files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sched.h>
#include <sys/mount.h>

#include "support/child_process.h"
#include "support/non_regular_files.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = std::string("kurvex-atomic-") + std::to_string(::getpid()) +
                                 "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
};

constexpr char kRaw[] = "line 1\r\nline 2\n\0binary\xff\r";
const std::string kBytes(kRaw, sizeof kRaw - 1);

TEST_F(AtomicFileTest, WritesExactBytesAndReplacesTheOldFile) {
    const fs::path target = dir / "project.dig";
    std::string error;
    ASSERT_TRUE(write_file_atomically(target.string(), kBytes, error)) << error;
    EXPECT_EQ(read(target), kBytes);

    put(target, std::string(5000, 'x'));  // a longer old file must not leave a tail behind
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_file_atomically(target.string(), "new", error)) << error;
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));

    ASSERT_TRUE(write_file_atomically(target.string(), "", error)) << error;
    EXPECT_EQ(read(target), "");
    EXPECT_EQ(entries(), 1u);  // no temporary file left beside it
    EXPECT_TRUE(error.empty());
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    const fs::path real = dir / "real.cfg";
    const fs::path link = dir / "link.cfg";
    put(real, "old");
    fs::create_symlink(real, link);
    std::string error;
    ASSERT_TRUE(write_file_atomically(link.string(), "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(real), "new");
}

TEST_F(AtomicFileTest, ReportsAMissingFolder) {
    const fs::path regular = dir / "plain";
    put(regular, "keep");
    for (const fs::path& target : {dir / "missing" / "out.txt", regular / "out.txt"}) {
        std::string error;
        EXPECT_FALSE(write_file_atomically(target.string(), kBytes, error)) << target;
        EXPECT_FALSE(error.empty()) << target;
        EXPECT_FALSE(fs::exists(target)) << target;
    }
    EXPECT_EQ(read(regular), "keep");
    EXPECT_EQ(entries(), 1u);
}

// A write that fails half way (the file-size limit stands in for a full disk, which root cannot
// be kept from) leaves the old file byte for byte and no temporary file.
TEST_F(AtomicFileTest, FailedWriteKeepsTheOldFile) {
    const fs::path target = dir / "digitize.txt";
    put(target, kBytes);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = write_file_atomically(target.string(), std::string(1000, 'y'), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error.rfind("cannot write", 0), 0u) << error;
    EXPECT_EQ(read(target), kBytes);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AFileWithoutWritePermissionIsNotReplaced) {
    const fs::path target = dir / "spline.txt";
    put(target, "protected");
    ::chmod(target.c_str(), 0444);
    std::string error;
    EXPECT_FALSE(write_file_atomically(target.string(), "new", error));
    EXPECT_EQ(error, "cannot write: Permission denied");
    EXPECT_EQ(read(target), "protected");
    EXPECT_EQ(entries(), 1u);
}

// In a folder the user may not add files to, a writable file is overwritten in place, keeping its
// inode (and so its hard links). Root may add files anywhere, so the child drops to nobody.
TEST_F(AtomicFileTest, AFolderClosedToNewFilesGetsTheFileWrittenInPlace) {
    const fs::path target = dir / "project.dig";
    const fs::path link = dir / "other-name.dig";
    put(target, std::string(300, 'x'));
    fs::create_hard_link(target, link);
    ::chmod(target.c_str(), 0666);
    ::chmod(dir.c_str(), 0755);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (::geteuid() != 0) ::chmod(dir.c_str(), 0555);
        std::string error;
        ::_exit(write_file_atomically(target.string(), "short", error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read(target), "short");
    EXPECT_EQ(read(link), "short");
    EXPECT_EQ(entries(), 2u);
}

// A folder, a pipe, a socket or a device named as the target, directly or through a link, is
// refused and stays what it was: a rename would put a plain file in its place. So is a link that
// leads nowhere, which a rename would replace by a file.
TEST_F(AtomicFileTest, AnythingButARegularFileIsRefusedAndLeftAsItWas) {
    const testing::NonRegularFiles targets(dir);
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "loop", dir / "loop");
    const auto types = targets.types();
    const std::size_t before = entries();
    for (const auto& [name, kind] : targets.kinds()) {
        SCOPED_TRACE(name);
        std::string error;
        OldFile old = OldFile::Damaged;
        EXPECT_FALSE(write_file_atomically(name, kBytes, error, &old));
        EXPECT_EQ(error, "it is a " + std::string(kind == "pipe" ? "pipe (FIFO)" : kind) + ", not a regular file");
        EXPECT_EQ(old, OldFile::Untouched);
    }
    const struct {
        const char* name;
        const char* error;
    } links[] = {{"dangling", "it is a symbolic link to a file that does not exist"},
                 {"loop", "it is a symbolic link in a loop"}};
    for (const auto& l : links) {
        std::string error;
        EXPECT_FALSE(write_file_atomically((dir / l.name).string(), kBytes, error));
        EXPECT_EQ(error, l.error);
        EXPECT_TRUE(fs::is_symlink(dir / l.name));
    }
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(targets.types(), types);
    EXPECT_EQ(entries(), before);
}

// In a folder closed to new files the target is written in place; when that write fails part
// way (the file-size limit stands in for a full disk) the old bytes are put back, read back, and
// the caller is told so. Root may add files anywhere, so the child drops to nobody.
TEST_F(AtomicFileTest, AFailedWriteInPlacePutsTheOldBytesBack) {
    const fs::path target = dir / "spline.txt";
    put(target, kBytes);
    ::chmod(target.c_str(), 0666);
    ::chmod(dir.c_str(), 0755);
    const std::string failure = testing::in_child([&]() -> std::string {
        if (!testing::drop_root()) return "cannot drop root";
        if (::geteuid() != 0) ::chmod(dir.c_str(), 0555);
        std::string error;
        OldFile old = OldFile::Untouched;
        bool written = false;
        {
            testing::FileSizeLimit full_disk(100);
            written = write_file_atomically(target.string(), std::string(1000, 'y'), error, &old);
        }
        if (written) return "the write succeeded";
        if (old != OldFile::PutBack) return "the old file is not said to be put back: " + error;
        if (error.rfind("cannot write", 0) != 0) return "wrong reason: " + error;
        return {};
    });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read(target), kBytes);
    EXPECT_EQ(entries(), 1u);
}

// A file system with neither free inodes nor free space: no temporary file can be made, and the
// new contents cannot fit, so the write is refused before a byte of the old file changes; what
// fits in the room the old file had is written in place. Needs a small file system of the
// child's own (root).
TEST_F(AtomicFileTest, AFullFileSystemWithoutInodesRefusesBeforeTouchingTheFile) {
    const fs::path mount = dir / "small";
    fs::create_directory(mount);
    const std::string failure = testing::in_child([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k,nr_inodes=3") != 0)
            return "skip: no file system of the test's own can be mounted here";
        const fs::path target = mount / "digitize.txt";
        const std::string old(3000, 'o');
        put(target, old);
        {
            std::ofstream filler(mount / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
        }
        if (std::ofstream(mount / "third")) return "the file system still takes new files";
        std::string error;
        OldFile fate = OldFile::Damaged;
        if (write_file_atomically(target.string(), std::string(100000, 'n'), error, &fate))
            return "the write succeeded on a full disk";
        if (fate != OldFile::Untouched) return "the old file was touched: " + error;
        if (error != "cannot write: No space left on device") return "wrong reason: " + error;
        if (read(target) != old) return "the old bytes changed";
        if (!write_file_atomically(target.string(), "fits", error)) return "what fits was refused: " + error;
        if (read(target) != "fits") return "what fits was not written";
        return {};
    });
    if (failure.rfind("skip:", 0) == 0) GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace kurvex
