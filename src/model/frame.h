#pragma once
// The document's frame. Points, axes, the ruler, the cursor and the curve are kept in twips of
// the picture box at the reference size, which is set when a picture is loaded or a project is
// opened and then stays: a zoom, a resize or a fit changes only the box shown, never a position,
// and a project's numbers are written back as they were read. The view maps the frame onto the
// box as it is now.
#include "model/app.h"

namespace kurvex {

// Twips of the box shown per twip of the frame, across and down.
struct FrameScale {
    double x = 1, y = 1;
};

inline FrameScale frame_scale(const App& app) {
    const PictureBox& box = app.image_window.picture;
    const AppState& s = app.state;
    // A reference size of nothing (a project saved from a box dragged down to zero) has no scale:
    // its positions are taken as twips of the box as shown.
    if (!(s.ref_width > 0) || !(s.ref_height > 0)) return {};
    return {box.width / double(s.ref_width), box.height / double(s.ref_height)};
}

// The frame's size in twips: the picture box at the reference size.
inline double frame_width(const App& app) {
    return app.state.ref_width > 0 && app.state.ref_height > 0 ? app.state.ref_width : app.image_window.picture.width;
}
inline double frame_height(const App& app) {
    return app.state.ref_width > 0 && app.state.ref_height > 0 ? app.state.ref_height : app.image_window.picture.height;
}

}  // namespace kurvex
