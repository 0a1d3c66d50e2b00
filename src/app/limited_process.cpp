/*
 * Runs a helper in a forked child whose standard output goes through a pipe, and reads that output
 * in the parent until the child closes it, a monotonic deadline passes or the output grows past
 * `max_output`. Before execv the child gets standard input and error on /dev/null, an
 * address-space limit (except in AddressSanitizer builds) and no core dumps. The parent kills the
 * child on a timeout or on too much output, then reaps it and fills the ProcessRun from its wait
 * status.
 */
#include "app/limited_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace kurvex {

namespace {
// A monotonic clock, so that setting the wall clock cannot stretch or shorten the deadline.
double seconds_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

ProcessRun run_limited(const std::string& program, const std::vector<std::string>& args, double seconds,
                       std::uint64_t memory_bytes, std::size_t max_output) {
    ProcessRun run;
    int out[2];
    // Close-on-exec keeps the pipe's own ends out of the helper; the copy dup2 makes as fd 1
    // survives exec. When this fails, `started` stays false.
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The argv pointers point into `all`, which lives until execv in the child; `program` is also
    // argv[0].
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    if (pid == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) ::dup2(null, 2), ::dup2(null, 0);
        // AddressSanitizer reserves terabytes of address space for its shadow at start-up, so a
        // helper built with it cannot run under any cap on the address space: there the cap is
        // left to the time limit.
#if !defined(__SANITIZE_ADDRESS__)
        const rlimit as{rlim_t(memory_bytes), rlim_t(memory_bytes)};
        ::setrlimit(RLIMIT_AS, &as);
#else
        (void)memory_bytes;
#endif
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    run.started = true;
    const double deadline = seconds_now() + seconds;
    char buf[65536];
    for (;;) {
        const double left = deadline - seconds_now();
        if (left <= 0) {
            run.timed_out = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // Milliseconds round down, so 1 is added: with 0.0004 s left the wait is 1 ms rather than
        // 0, which would spin.
        const int r = ::poll(&p, 1, int(left * 1000) + 1);
        if (r < 0 && errno == EINTR) continue;
        // A poll that timed out goes back to the deadline check, which ends the loop.
        if (r <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 is end of file: the child closed its output, usually by exiting.
        if (n <= 0) break;
        run.output.append(buf, std::size_t(n));
        // The whole chunk is kept, so `output` may run up to 65535 bytes past `max_output`.
        if (run.output.size() > max_output) {
            run.output_cut = true;
            break;
        }
    }
    // The kill comes only when reading stopped early; after end of file the child is left to end
    // by itself.
    if (run.timed_out || run.output_cut) ::kill(pid, SIGKILL);
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // When a signal ended the child, `exit_code` keeps its -1.
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signalled = true;
    return run;
}

}  // namespace kurvex
