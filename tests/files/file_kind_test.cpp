#include "files/file_kind.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "support/non_regular_files.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

using FileKindTest = testing::WorkDirTest;

// Every name that is not a regular file is refused before it is opened, with what it is; a pipe
// would otherwise hold the open for ever.
TEST_F(FileKindTest, OnlyRegularFilesAreOpenedForReading) {
    write_file("plain.txt", "bytes");
    fs::create_symlink("plain.txt", "to-plain");
    const testing::NonRegularFiles targets(dir);
    for (const auto& [name, kind] : targets.kinds()) {
        SCOPED_TRACE(name);
        const auto why = why_not_a_readable_file(name);
        ASSERT_TRUE(why.has_value());
        EXPECT_NE(why->find(kind), std::string::npos) << *why;
        std::string error;
        EXPECT_EQ(open_regular_file(name, error), -1);
        EXPECT_NE(error.find(kind), std::string::npos) << error;
    }
    EXPECT_EQ(why_not_a_readable_file("missing.txt"), "it does not exist");
    for (const char* name : {"plain.txt", "to-plain"}) {
        EXPECT_EQ(why_not_a_readable_file(name), std::nullopt) << name;
        std::string error;
        const int fd = open_regular_file(name, error);
        ASSERT_GE(fd, 0) << error;
        char buf[8] = {};
        EXPECT_EQ(::read(fd, buf, sizeof buf), 5);  // back to ordinary reads
        ::close(fd);
    }
}

TEST_F(FileKindTest, SameFileByInodeOrByResolvedPath) {
    write_file("x.txt", "x");
    write_file("y.txt", "y");
    fs::create_directory("sub");
    fs::create_hard_link("x.txt", "hard.txt");
    fs::create_symlink("x.txt", "soft.txt");
    fs::create_directory_symlink("sub", "sublink");
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"x.txt", "./x.txt", true},
        {"x.txt", "sub/../x.txt", true},
        {"x.txt", "hard.txt", true},
        {"x.txt", "soft.txt", true},
        {"x.txt", "y.txt", false},
        {"new.txt", "./new.txt", true},  // neither there yet
        {"sub/new.txt", "sublink/new.txt", true},
        {"new.txt", "sub/new.txt", false},
        {"new.txt", "x.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(same_file((dir / c.a).string(), c.b), c.same) << c.a << " " << c.b;
    }
}

// A picture rewritten in place keeps its size, and its time stamp can be set back: the bytes at
// either end tell, for a small file and for one larger than the two blocks read.
TEST_F(FileKindTest, TheFingerprintTellsABlockRewrittenAtEitherEnd) {
    for (const std::size_t size : {std::size_t(1000), std::size_t(3) << 20}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'a');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
        write_file("picture.png", bytes);
        const auto original = content_fingerprint("picture.png");
        ASSERT_TRUE(original.has_value());
        EXPECT_EQ(content_fingerprint("picture.png"), original);
        for (const std::size_t at : {std::size_t(10), size - 10}) {
            std::string changed = bytes;
            changed[at] ^= 1;
            write_file("picture.png", changed);
            EXPECT_NE(content_fingerprint("picture.png"), original) << at;
        }
        write_file("picture.png", bytes + "x");
        EXPECT_NE(content_fingerprint("picture.png"), original);
    }
    EXPECT_EQ(content_fingerprint("missing.png"), std::nullopt);
    ASSERT_EQ(::mkfifo("pipe.png", 0600), 0);
    EXPECT_EQ(content_fingerprint("pipe.png"), std::nullopt);
}

}  // namespace
}  // namespace kurvex
