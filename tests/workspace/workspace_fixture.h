#pragma once
// An App with its controls set up as at start-up and a frame in which one graph unit is 1000
// twips: X = (x - 1000) / 1000 and Y = (5000 - y) / 1000, on a picture area of 8000 x 6000 twips.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "app/startup.h"
#include "state/transform.h"
#include "support/fake_platform.h"
#include "workspace/markers_tables.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"

namespace kurvex::testing {

class WorkspaceTest : public ::testing::Test {
protected:
    FakePlatform platform;
    App app{platform, platform};

    void SetUp() override {
        app.image_window.picture.width = 8000;
        app.image_window.picture.height = 6000;
        init_controls(app);
        app.image_window.x_axis = {1000, 5000, 5000, 5000};
        app.image_window.y_axis = {1000, 5000, 1000, 1000};
        app.image_window.ruler = {2000, 3000, 6000, 3000};
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = (i % 2 == 0) ? "0" : "4";
        compute_transform(app);
    }

    // Control points put straight into the state, with rows and visible markers, as a project
    // load leaves them.
    void set_controls(std::initializer_list<std::pair<float, float>> points) {
        AppState& s = app.state;
        s.last_control = -1;
        for (auto [x, y] : points) {
            ++s.last_control;
            s.control_x[s.last_control] = x;
            s.control_y[s.last_control] = y;
        }
        show_controls();
    }

    // n control points on a grid of 1000 x 800 twips, none within reach of another.
    void fill_controls(int n) {
        AppState& s = app.state;
        s.last_control = n - 1;
        for (int i = 0; i < n; ++i) {
            s.control_x[i] = 500.0f + 1000.0f * static_cast<float>(i % 7);
            s.control_y[i] = 500.0f + 800.0f * static_cast<float>(i / 7);
        }
        show_controls();
    }

    void press(float x, float y, int button = 1) { picture_press(app, button, 0, x, y); }

private:
    void show_controls() {
        AppState& s = app.state;
        for (int i = 0; i <= s.last_control; ++i) {
            place_control_marker(app, i, s.control_x[i], s.control_y[i]);
            app.image_window.control_markers[i].visible = true;
        }
        refill_control_table(app);
    }
};

}  // namespace kurvex::testing
