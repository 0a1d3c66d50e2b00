#pragma once
// What a press, a move and a release on the picture do in each pointer tool.
#include "model/app.h"

namespace kurvex {

// Press on the picture. Every button does the same; the Enter key arrives here too, as a press
// with the left button at the keyboard cursor.
void picture_press(App& app, int button, int shift, float x, float y);

// Release on the picture: commits the axes in the axis tool and writes the moved point's row in
// the move tool.
void picture_release(App& app, int button, int shift, float x, float y);

// One pointer move with the left or the right button alone held (arrow keys arrive as such a move).
// Between a press and its release the handle taken (axis end, origin, ruler end or middle,
// control point) follows the pointer however fast it moves.
void drag_step(App& app, int button, int shift, float x, float y);

// Ends what a press took, as a release does; the keyboard's steps hold nothing.
void release_grab(App& app);

// A double click on the picture: it closes the region under way in the Region tool, and fits the
// picture to the window everywhere else.
void picture_double_click(App& app);

// One pointer move with no button, the middle button or several buttons held.
void hover_step(App& app, float x, float y);

// Finds the lowest-numbered control point within reach, stores it in selected_control (-1 when
// none) and gives it the highlight look and every other control marker the ordinary look.
// Without a hit the looks stay as they were.
void select_control_point(App& app, float x, float y);

// Adds digitized point (x, y) to the current series with its table row: the one way points are
// added, by a press of "Add point" or by a trace. A series kept in order of x takes it in its
// place; any other at its end. A project that holds the most points there may be refuses it with
// a message box, and the result is false.
bool add_digitized_point(App& app, double x, double y);

// Puts a point into the current series as add_digitized_point does, without the limit's check or
// the table's rows.
void insert_series_point(App& app, SeriesPoint point);

// What the hint box says once a point is selected.
inline constexpr const char* kPointSelectedHint =
    "Point selected: drag it or use the arrow keys to move it, Delete removes it. Shift+click above "
    "or below it sets its y error bar, left or right of it its x error bar.";

// The point of the current series whose marker is under (x, y) on the screen (the nearest when
// several are), or -1.
long point_at(const App& app, float x, float y);
// Selects point `index` of the current series (-1 or a number past its end: none).
void select_point(App& app, long index);
// The selected point moves to (x, y), its row written as adding it there would.
void move_selected_point(App& app, float x, float y);
// The selected point goes; nothing is selected then.
void delete_selected_point(App& app);
// The Delete tool of the Digitize page: the point under the press goes.
void delete_point_at(App& app, float x, float y);
// Sets the selected point's error bar toward (x, y): above or below the point a y error, left or
// right an x error, as large in graph units as the place lies from the point along that axis.
void set_error_bar_toward(App& app, float x, float y);

// The number of the last control point that the arrays can hold, whatever last_control says.
int last_control_in_range(const AppState& s);

}  // namespace kurvex
