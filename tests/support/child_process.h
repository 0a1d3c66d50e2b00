#pragma once
// Runs part of a test in a child process: one that drops root to meet a folder closed to new
// files, or mounts a small file system of its own, keeps that change to itself.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace kurvex::testing {

// What `body` returns in the child: empty when all went as expected, else what did not. A text
// starting "skip:" means the condition could not be made here.
inline std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(fds[0]);
        const std::string result = body();
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process did not end normally";
    return out;
}

// Drops root (to the user "nobody"), so that permissions hold for the rest of the child.
inline bool drop_root() {
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

}  // namespace kurvex::testing
