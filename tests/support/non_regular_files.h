#pragma once
// Names in a folder that are not regular files: a folder, a pipe, a socket, a device (where the
// system lets the test make one: root, outside a container that forbids it) and a symbolic link
// to each. Readers must refuse them without waiting; writers must leave them as they are.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kurvex::testing {

class NonRegularFiles {
public:
    explicit NonRegularFiles(const std::filesystem::path& dir) {
        add(dir, "folder", "folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; });
        add(dir, "pipe", "pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; });
        add(dir, "socket", "socket", [](const std::string& p) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (p.size() >= sizeof address.sun_path) return false;
            std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool made = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (s >= 0) ::close(s);
            return made;
        });
        // The null device's numbers: a copy of /dev/null inside the test's own folder, so that a
        // writer at fault replaces the copy and never the system's.
        add(dir, "device", "device",
            [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; });
    }

    // Each name (absolute) with the word its refusal must hold.
    const std::vector<std::pair<std::string, std::string>>& kinds() const { return kinds_; }

    // The type bits of every name, not following links: what must not change.
    std::vector<mode_t> types() const {
        std::vector<mode_t> out;
        for (const auto& [name, kind] : kinds_) {
            struct stat st {};
            out.push_back(::lstat(name.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0);
        }
        return out;
    }

private:
    template <class Make>
    void add(const std::filesystem::path& dir, const std::string& name, const std::string& kind, Make make) {
        const std::string path = (dir / name).string();
        if (!make(path)) return;
        kinds_.emplace_back(path, kind);
        const std::string link = (dir / ("to-" + name)).string();
        if (::symlink(path.c_str(), link.c_str()) == 0) kinds_.emplace_back(link, kind);
    }

    std::vector<std::pair<std::string, std::string>> kinds_;
};

}  // namespace kurvex::testing
