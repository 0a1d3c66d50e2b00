#pragma once
// The command buttons of the control panel's two pages, and the text exports they write.
#include <string>
#include <string_view>

#include "model/app.h"

namespace kurvex {

inline constexpr const char* kDigitizeExport = "digitize.txt";
inline constexpr const char* kSplineExport = "spline.txt";

// "Digitize" page: 0 Clear, 1 Recal, 2 Save ("digitize.txt"); any other index does nothing.
void Command2_Click(App& app, int index);

// "Spline" page: 0 Clear, 1 Redrw, 2 Recalc, 3 Save ("spline.txt"); any other index does nothing.
void Command1_Click(App& app, int index);


// The bytes of the two exports as the tables and the curve stand now.
std::string digitize_export_text(const App& app);
std::string spline_export_text(const App& app);

// Writes a user file through write_file_atomically. On failure a message box with `title` names
// the file and the reason and says what became of a file already there, and the result is false.
bool save_file_or_report(App& app, const std::string& path, std::string_view bytes, const std::string& title);

}  // namespace kurvex
