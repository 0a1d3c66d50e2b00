/*
 * Hands out a byte range of a file, mapped read-only with mmap where possible and otherwise read
 * into an owned buffer. read_safely runs a reader over the current mapping with a SIGBUS guard, so
 * a file cut short under the mapping makes it return false instead of ending the program. The
 * guard is per thread and the handler is installed once per process. Each get releases the
 * previous mapping, so a returned pointer is only usable until the next get or release.
 */
#include "decode/file_blocks.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

namespace kurvex::decode {

namespace {

// The block being read on this thread, and where to go back to when it faults.
struct Guard {
    // The jump target inside the active read_safely, and the bounds [first, end) of the mapping it
    // protects.
    sigjmp_buf* back = nullptr;
    const char* first = nullptr;
    const char* end = nullptr;
};
// thread_local: a fault on one thread can only jump back into that thread's own read_safely.
thread_local Guard t_guard;
struct sigaction g_previous_bus;

void on_bus(int signal, siginfo_t* info, void* context) {
    const char* at = static_cast<const char*>(info->si_addr);
    // Only a fault inside the block that this thread is reading is caught; any other fault goes to
    // the previous handler.
    if (t_guard.back && at >= t_guard.first && at < t_guard.end) siglongjmp(*t_guard.back, 1);
    // Not a block's: as before. With the default action back in place, the faulting instruction
    // faults again on return and ends the program as it would have.
    if (g_previous_bus.sa_flags & SA_SIGINFO) return g_previous_bus.sa_sigaction(signal, info, context);
    if (g_previous_bus.sa_handler != SIG_DFL && g_previous_bus.sa_handler != SIG_IGN)
        return g_previous_bus.sa_handler(signal);
    ::sigaction(SIGBUS, &g_previous_bus, nullptr);
}

void install_bus_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = on_bus;
        // SA_ONSTACK runs the handler on an alternate signal stack when the thread has one.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous_bus);
    });
}

}  // namespace

const unsigned char* FileBlocks::get(std::int64_t at, std::size_t n) {
    release();
    if (map_files_) {
        static const std::int64_t page = ::sysconf(_SC_PAGESIZE);
        // mmap needs a page-aligned offset. With a page of 4096 and at = 10000, start is 8192 and
        // length is 1808 + n, and the pointer returned is m + 1808.
        const std::int64_t start = at / page * page;
        const std::size_t length = std::size_t(at - start) + n;
        void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, ::fileno(file_), off_t(start));
        if (m != MAP_FAILED) {
            mapped_ = m, mapped_length_ = length;
            return static_cast<const unsigned char*>(m) + (at - start);
        }
        // After one mapping fails, every later call on this object reads into the buffer instead.
        map_files_ = false;
    }
    buffer_.resize(n);
    if (std::fseek(file_, long(at), SEEK_SET) != 0 || std::fread(buffer_.data(), 1, n, file_) != n) return nullptr;
    return buffer_.data();
}

bool FileBlocks::read_safely(const std::function<void()>& read) {
    if (!mapped_) {
        read();
        return true;
    }
    install_bus_handler();
    // Keeping the outer guard lets nested read_safely calls restore it on both the normal and the
    // faulting path.
    const Guard outer = t_guard;
    sigjmp_buf back;
    // A savemask of 1 restores the signal mask on the jump, so SIGBUS is not left blocked after
    // leaving the handler.
    if (sigsetjmp(back, 1) != 0) {
        t_guard = outer;
        return false;
    }
    t_guard = {&back, static_cast<const char*>(mapped_), static_cast<const char*>(mapped_) + mapped_length_};
    read();
    t_guard = outer;
    return true;
}

void FileBlocks::release() {
    if (mapped_) ::munmap(mapped_, mapped_length_);
    mapped_ = nullptr;
}

}  // namespace kurvex::decode
