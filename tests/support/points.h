#pragma once
// The digitized points of the current series, counted from 1 as the table counts its rows.
#include <cstddef>

#include <initializer_list>
#include <utility>

#include "model/app.h"
#include "workspace/markers_tables.h"

namespace kurvex::testing {

inline std::size_t point_count(const App& app) { return app.state.series.current().points.size(); }

inline const SeriesPoint& point(const App& app, std::size_t row) { return app.state.series.current().points[row - 1]; }

// The current series holds just these points, with their rows as adding them writes them.
inline void set_points(App& app, std::initializer_list<std::pair<float, float>> places) {
    PointList& points = app.state.series.edit_current().points;
    points.clear();
    for (const auto& [x, y] : places) points.push_back(new_point(app, x, y));
    show_current_series(app);
}

}  // namespace kurvex::testing
