#pragma once
// Running a helper program with a limit on its memory and its time, and reading what it prints.
#include <cstdint>
#include <string>
#include <vector>

namespace kurvex {

struct ProcessRun {
    bool started = false;
    bool timed_out = false;     // killed after its time
    bool signalled = false;     // ended by a signal (its memory limit, a crash)
    bool output_cut = false;    // printed more than the reader takes; killed
    int exit_code = -1;
    std::string output;         // what it printed on its standard output
};

// Runs `program` with `args`, its address space held to `memory_bytes`, killed after `seconds` or
// once it has printed more than `max_output` bytes. Its error output is dropped.
ProcessRun run_limited(const std::string& program, const std::vector<std::string>& args, double seconds,
                       std::uint64_t memory_bytes, std::size_t max_output);

}  // namespace kurvex
