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

}  // namespace
}  // namespace kurvex
