#pragma once
// Switches the C locale to one whose decimal separator is the comma, compiling one into a private
// folder when none is installed. Returns the name chosen, or nullptr when none could be had.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kurvex::testing {

inline const char* use_comma_decimal_locale() {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name) != nullptr) return name;
    const std::string dir = (std::filesystem::temp_directory_path() / "kurvex-locale").string();
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    std::filesystem::create_directories(dir);
    if (std::system(cmd.c_str()) == 0) {
        ::setenv("LOCPATH", dir.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return "de_DE.UTF-8";
    }
    return nullptr;
}

// Puts the C locale back when it goes out of scope.
struct RestoreCLocale {
    ~RestoreCLocale() { std::setlocale(LC_ALL, "C"); }
};

}  // namespace kurvex::testing
