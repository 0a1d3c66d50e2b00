#include "files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "files/file_kind.h"

namespace kurvex {

namespace {
std::string system_reason(int err) { return "it cannot be read: " + std::generic_category().message(err); }
}  // namespace

BoundedRead read_file_bounded(const std::string& path, std::size_t limit) {
    BoundedRead r;
    const int fd = open_regular_file(path, r.error);
    if (fd < 0) return r;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = system_reason(errno);
        ::close(fd);
        return r;
    }

    // One byte past the limit tells a file of exactly `limit` bytes from a longer one. The buffer
    // starts at the size the file says it has and grows only if it was told wrong.
    const std::size_t wanted = limit + 1;
    const auto told = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
    r.bytes.resize(std::min(wanted, std::max<std::size_t>(told + 1, 4096)));
    std::size_t got = 0;
    for (;;) {
        if (got == r.bytes.size()) {
            if (got == wanted) break;
            r.bytes.resize(std::min(wanted, 2 * got));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = system_reason(errno);
            r.bytes.clear();
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    r.truncated = got > limit;
    r.bytes.resize(r.truncated ? limit : got);
    r.ok = true;
    return r;
}

}  // namespace kurvex
