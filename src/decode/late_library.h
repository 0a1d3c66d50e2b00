#pragma once
// A picture library opened the first time a picture of its format is read, not when the program
// starts: the window's start would otherwise spend time and memory on every format's library
// (and on the ones each brings with it) whether a picture of that kind is ever opened or not.
#include <dlfcn.h>

#include <optional>

namespace kurvex::decode {

class LateLibrary {
public:
    // The name is the one the runtime package installs (libtiff.so.6), never the development link.
    explicit LateLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

    // The library's function of that name; a missing one leaves the library incomplete.
    template <class Function>
    void find(Function& function, const char* name) {
        function = handle_ ? reinterpret_cast<Function>(::dlsym(handle_, name)) : nullptr;
        complete_ = complete_ && function;
    }
    bool complete() const { return handle_ && complete_; }

private:
    void* handle_;  // never closed: functions of it may be in use on other threads
    bool complete_ = true;
};

// A table of functions loaded once, on the first call from any thread: null when the library or
// one of its functions is missing.
template <class Table>
const Table* late_table() {
    static const std::optional<Table> table = Table::load();
    return table ? &*table : nullptr;
}

}  // namespace kurvex::decode
