#include "workspace/view_reset.h"

#include <algorithm>

#include "state/transform.h"
#include "workspace/calibration.h"

namespace kurvex {

void place_default_lines(App& app, float W, float H) {
    Line& lx = app.image_window.x_axis;
    Line& ly = app.image_window.y_axis;
    Line& ld = app.image_window.ruler;
    lx.X1 = W / 4, lx.Y1 = 3 * H / 4, lx.X2 = 3 * W / 4, lx.Y2 = 3 * H / 4;
    ly.X1 = W / 4, ly.Y1 = 3 * H / 4, ly.X2 = W / 4, ly.Y2 = H / 4;
    ld.X1 = W / 4, ld.Y1 = H / 2, ld.X2 = 3 * W / 4, ld.Y2 = H / 2;
}

FitRoom fit_room(const App& app) {
    const PictureBox& box = app.image_window.picture;
    const Window& win = app.image_window.window;
    // Until the view has measured its frame and readouts, the box's offsets are left free on both
    // sides, as the window has always done.
    const double margin_w = app.image_window.fit_margin_width > 0 ? app.image_window.fit_margin_width : 2.0 * box.left;
    const double margin_h = app.image_window.fit_margin_height > 0 ? app.image_window.fit_margin_height : 2.0 * box.top;
    return {win.width - margin_w, win.height - margin_h};
}

void fit_inside(const FitRoom& room, double aspect, double& width, double& height) {
    // Whole in both directions: a 4:3 chart on a wide screen fills the height, not the width,
    // so that its x axis is never below the fold.
    width = room.width;
    if (aspect > 0 && aspect * width > room.height) width = room.height / aspect;
    height = aspect * width;
}

void reset_view(App& app) {
    PictureBox& box = app.image_window.picture;
    const FitRoom room = fit_room(app);
    // An area shrunk to nothing has no proportions left: it then fills the window.
    const double a = (box.width > 0 && box.height > 0) ? double(box.height) / box.width
                                                       : (room.width > 0 ? room.height / room.width : 1.0);
    double w = 0, h = 0;
    fit_inside(room, a, w, h);
    box.width = static_cast<float>(w);
    box.height = static_cast<float>(h);
    place_default_lines(app, box.width, box.height);
    compute_transform(app);
}

}  // namespace kurvex
