#pragma once
// The frame: layout of the child windows and the bookkeeping of the picture box size.
#include "ui/app.h"

namespace kurvex {

// Places the image window and the control panel side by side in the frame.
void resize_child(App& app);

// -1 and 0: record the box size as base and reference size; 1: give the box the base size;
// 2: record the box size as reference size; anything else: nothing.
void keep_image_size(App& app, int mode);

}  // namespace kurvex

#include <string>

namespace kurvex {

inline constexpr const char* kExitText = "Thank you for using Kurvex version 1: DEMO";

// Loads a picture into the picture area, fits it and resets the lines. A picture that cannot be
// loaded leaves the one shown before, with its size, and says why. Returns whether it loaded.
bool loadimage(App& app, const std::string& imagefile, bool report_failure = true);

// "Load image...": the file dialog, then loadimage.
void Menu_file_loadimage(App& app);

// Scales the ends of both axis lines, and everything else drawn on the picture, by the box size
// over the reference size.
void rescale_axes(App& app);

// A release on the image window beside the picture: ends a corner drag of the picture.
void form1_MouseUp(App& app);

// View menu: "Reset image size" and "Clear image".
void menu_view_reset(App& app);
void menu_view_clear(App& app);

// File menu "Exit": the closing message, then the end.
void Menu_file_exit(App& app);

}  // namespace kurvex
