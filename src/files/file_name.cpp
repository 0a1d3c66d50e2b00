/*
 * Tells whether a path ends in an extension by comparing its final characters through
 * std::tolower, so case is ignored.
 */
#include "files/file_name.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace kurvex {

bool has_extension(const std::string& path, std::string_view extension) {
    // This also keeps the iterator subtraction below within the string.
    if (path.size() < extension.size()) return false;
    return std::equal(path.end() - std::ptrdiff_t(extension.size()), path.end(), extension.begin(), extension.end(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace kurvex
