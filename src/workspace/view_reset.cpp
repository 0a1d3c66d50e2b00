#include "workspace/view_reset.h"

#include "state/transform.h"

namespace kurvex {

void place_default_lines(App& app, float W, float H) {
    Line& lx = app.form1.Line_x;
    Line& ly = app.form1.Line_y;
    Line& ld = app.form1.Line_d;
    lx.X1 = W / 4, lx.Y1 = 3 * H / 4, lx.X2 = 3 * W / 4, lx.Y2 = 3 * H / 4;
    ly.X1 = W / 4, ly.Y1 = 3 * H / 4, ly.X2 = W / 4, ly.Y2 = H / 4;
    ld.X1 = W / 4, ld.Y1 = H / 2, ld.X2 = 3 * W / 4, ld.Y2 = H / 2;
}

void Picture1_DblClick(App& app) {
    PictureBox& box = app.form1.Picture1;
    const Window& win = app.form1.window;
    const float avail_h = win.height - 2 * box.top;
    const float avail_w = win.width - 2 * box.left;
    // An area shrunk to nothing has no proportions left: it then fills the window.
    const double a = (box.width > 0 && box.height > 0) ? double(box.height) / box.width
                                                       : (avail_w > 0 ? double(avail_h) / avail_w : 1.0);
    box.height = avail_h;
    box.width = avail_w;
    if (a > 1)
        box.width = static_cast<float>(avail_h / a);
    else
        box.height = static_cast<float>(a * avail_w);
    place_default_lines(app, box.width, box.height);
    compute_transform(app);
}

}  // namespace kurvex
