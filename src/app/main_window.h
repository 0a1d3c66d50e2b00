#pragma once
// The frame: layout of the child windows and the bookkeeping of the picture box size.
#include "model/app.h"

namespace kurvex {

// Places the image window and the control panel side by side in the frame.
void arrange_windows(App& app);


}  // namespace kurvex

#include <string>

namespace kurvex {

inline constexpr const char* kExitText = "Thank you for using Kurvex version 1: DEMO";

// Loads a picture into the picture area, fits it and resets the lines; an empty name clears the
// picture. A picture that cannot be loaded leaves the one shown before, with its size, and says
// why (in a message box when `report_failure`, in `why` when given). Returns whether it loaded.
// The history is left to the caller: a picture load is one step, a project open a new history.
bool show_picture(App& app, const std::string& imagefile, bool report_failure = true, std::string* why = nullptr);

// The message box of a picture that could not be loaded, and why.
void report_picture_failure(App& app, const std::string& imagefile, const std::string& why);

// "Load image...": the file dialog, then show_picture.
void menu_load_image(App& app);



// View menu: "Reset image size" and "Clear image". Clear image first offers to save unsaved
// work, and then clears the picture with the work on it: the points, the control points, the
// axes and their values, and the names of the picture and of the project.
void menu_view_reset(App& app);
void menu_view_clear(App& app);

// File menu "Exit": offers to save unsaved work, then the closing message, then the end.
void menu_exit(App& app);

// The main window is being closed: true when it may close. After Exit it closes without a word;
// otherwise unsaved work is offered to be saved first, as by Exit.
bool close_main_window(App& app);

// View > "Grid": turns the grid on or off.
void menu_view_grid(App& app);

// View > "Magnifier": turns the loupe on or off.
void menu_view_magnifier(App& app);

}  // namespace kurvex
