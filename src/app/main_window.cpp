#include "app/main_window.h"


namespace kurvex {

void arrange_windows(App& app) {
    const Window& frame = app.frame.window;
    Window& panel = app.panel.window;
    Window& image = app.image_window.window;
    panel.left = frame.width - panel.width - 120;
    panel.top = 0;
    image.left = 0;
    image.top = 0;
    image.width = panel.left - 1;
    image.height = frame.height - 800;
    panel.height = image.height;
}


}  // namespace kurvex

#include <cmath>

#include "workspace/curve_driver.h"
#include "files/number_text.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "state/transform.h"
#include "app/control_panel.h"
#include "app/open_file.h"
#include "model/frame.h"
#include "workspace/document_frame.h"
#include "workspace/view_reset.h"
#include "workspace/calibration.h"

namespace kurvex {

bool show_picture(App& app, const std::string& imagefile, bool report_failure, std::string* why) {
    PictureBox& box = app.image_window.picture;
    if (imagefile.empty()) {
        // An empty name gives an empty picture box, which keeps its size.
        app.pictures.clear_picture();
        box.has_picture = false;
        ++box.picture_revision;
    } else {
        const PictureInfo info = app.pictures.load_picture(imagefile);
        if (!info.ok) {
            if (why) *why = info.error;
            if (report_failure) report_picture_failure(app, imagefile, info.error);
            return false;
        }
        box.width = info.width;
        box.height = info.height;
        box.own_width = info.width;
        box.own_height = info.height;
        box.has_picture = true;
        ++box.picture_revision;
    }
    app.image_window.caption.caption = imagefile + " " + format_number(box.width, "######") + "x" +
                               format_number(box.height, "######");
    // The fitted box is the new picture's frame; the points keep their places in it.
    fit_box(app);
    record_base_size(app);
    place_default_lines(app, box.width, box.height);
    compute_transform(app);
    redraw_curve(app);
    return true;
}

void report_picture_failure(App& app, const std::string& imagefile, const std::string& why) {
    app.dialogs.message_box("The picture \"" + imagefile + "\" could not be loaded: " + why, "Load image");
}

void menu_load_image(App& app) {
    FileDialogRequest request;
    request.file_name = app.state.image_file;
    request.filters = {kPicturesFilter, {"JPEG", {"*.jpg"}}, {"GIF", {"*.gif"}}, {"Bitmap", {"*.bmp"}}, kAllFilesFilter};
    request.filter_index = 1;
    request.default_ext = ".jpg";
    request.title = "Load image";
    const auto chosen = app.dialogs.open_file_dialog(request);
    if (!chosen) return;  // a cancelled dialog changes nothing
    // The name is kept only when the picture is shown, so a later save names what is on screen.
    load_picture_file(app, *chosen);
}



void menu_view_reset(App& app) {
    // Only the box changes: the axes and the points stay on their features.
    restore_base_size(app);
}

void menu_view_clear(App& app) {
    // Clearing the picture ends the work on it: what the question offered to save or discard goes
    // with the picture, so that Discard keeps nothing it said it would discard. What is left is
    // the document the program starts with, on the box as it is.
    if (!confirm_discard_changes(app)) return;
    app.pictures.clear_picture();
    PictureBox& box = app.image_window.picture;
    box.has_picture = false;
    ++box.picture_revision;
    app.image_window.caption.caption = " ";
    app.state.image_file.clear();
    app.frame.project_file.clear();
    clear_points(app);
    clear_control_points(app);
    PanelForm& p = app.panel;
    p.axis_values = PanelForm{}.axis_values;
    for (CheckBox& log : p.log_scale) log.value = 0;
    place_default_lines(app, static_cast<float>(frame_width(app)), static_cast<float>(frame_height(app)));
    compute_transform(app);
    p.hint_box.text = kStartHint;
    app.history.clear();
}

void menu_exit(App& app) {
    if (!confirm_discard_changes(app)) return;
    app.dialogs.message_box(kExitText, "Exit");
    app.frame.ended = true;
    app.dialogs.end_program();
}

bool close_main_window(App& app) {
    // Exit has asked already, and said goodbye: the close that ends the program asks nothing more.
    if (app.frame.ended) return true;
    if (!confirm_discard_changes(app)) return false;
    app.frame.ended = true;
    return true;
}

void menu_view_grid(App& app) {
    app.frame.grid_checked = !app.frame.grid_checked;
}

void menu_view_magnifier(App& app) { app.frame.magnifier_checked = !app.frame.magnifier_checked; }

}  // namespace kurvex
