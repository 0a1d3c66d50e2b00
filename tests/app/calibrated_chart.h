#pragma once
// A started program with a 640 x 480 chart loaded and fitted, calibrated from 0 to 10 along the
// x axis and from 0 to 100 up the y axis, in a temporary working directory.
#include "app/startup.h"
#include "state/transform.h"
#include "support/work_dir.h"
#include "app/main_window.h"
#include "workspace/calibration.h"

namespace kurvex::testing {

class CalibratedChartTest : public WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        platform.pictures["chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
        app.frame.window.width = 12000;
        app.frame.window.height = 9000;
        start_program(app);
        platform.open_answers.push_back("chart.jpg");
        menu_load_image(app);
        const char* values[] = {"0", "10", "0", "100"};
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = values[i];
        compute_transform(app);
    }
};

}  // namespace kurvex::testing
