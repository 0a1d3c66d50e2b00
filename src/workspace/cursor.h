#pragma once
// The readouts that follow the pointer over the picture, the keyboard cursor with its nudges and
// Tab jumps, and the corner drag that resizes the picture area.
#include "model/app.h"

namespace kurvex {

// Virtual key codes the picture answers to.
enum PictureKey : int {
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46
};

// Pointer move over the picture (a place of the document's frame): hides the keyboard cursor,
// updates the three readouts and the colour swatch, then drags (left or right button alone) or
// hovers.
void picture_pointer_move(App& app, int button, int shift, float x, float y);

// The same for a position that comes from the keyboard: the marker stays as it is and the colour
// readout is left alone.
void keyboard_pointer_move(App& app, int button, int shift, float x, float y);

// Moves the keyboard cursor by (dx, dy) twips of the screen, held inside the picture area, and acts
// as keyboard_pointer_move.
void move_cursor(App& app, int icontrol, int ishift, float dx, float dy);

// Puts the keyboard cursor at (x, y) and centres its marker there; visibility is left alone.
void place_cursor_marker(App& app, float x, float y);

// Tab: the cursor jumps to the next handle of the axis or measure tool, or to the next control
// point in the move tool.
void cycle_handle(App& app);

// Key press while the picture has the focus.
void picture_key(App& app, int key_code, int shift);

// What the keys do on the picture. Tab stays inside it (it goes to the tool's next handle), so
// the way out is told with it.
inline constexpr const char* kPictureKeysHint =
    "On the picture the arrow keys move the cursor (with Shift 30 times as far), Enter clicks at "
    "the cursor and Tab goes to the next handle. Ctrl+Tab or Ctrl+Shift+Tab leaves the picture.";

// The keyboard brought the focus to the picture: the hint box says which keys work there.
void picture_focused_by_keys(App& app);

// Pointer move over the image window beside the picture (twips of the window): the resize
// pointer near the picture's bottom right corner, and with the left button the corner drag.
void image_window_pointer_move(App& app, int button, int shift, float x, float y);

}  // namespace kurvex
