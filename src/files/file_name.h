#pragma once
// What a file's name says of it.
#include <string>
#include <string_view>

namespace kurvex {

// Whether `path` ends in `extension` (".dig", ".pdf"), in any case: "Project.DIG" does, "x.dig.png"
// and "dig" do not.
bool has_extension(const std::string& path, std::string_view extension);

}  // namespace kurvex
