// A picture rewritten in place with its size and time stamp kept is not the picture loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "decode/picture.h"
#include "decode/writers.h"

namespace kurvex::testing {
namespace {

TEST(PictureIdentity, ARewriteInPlaceWithTheSameSizeAndTimeIsNoticed) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kurvex-identity-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "chart.png").string();
    write_png(path, pattern(120, 90), PngKind::Rgb8);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const decode::FileIdentity loaded = decode::identity_of(path);
    decode::RegionReader reader(path);
    const auto nothing = [](int, const std::uint32_t*) {};
    ASSERT_EQ(reader.stream({0, 0, 20, 20}, nothing), "");
    EXPECT_EQ(decode::identity_of(path), loaded);

    // Another program writes over some bytes of the pixels and sets the time stamp back.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "\x55\xaa\x55\xaa", 4, 100), 4);
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    EXPECT_NE(decode::identity_of(path), loaded);
    EXPECT_EQ(reader.stream({20, 20, 20, 20}, nothing), "the picture file has changed since it was loaded");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kurvex::testing
