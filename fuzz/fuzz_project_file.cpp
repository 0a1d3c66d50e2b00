// Any bytes as a project file: the reader must refuse or accept them without crashing, and a
// project it accepted must save to a file that it reads back with the same points and texts.
#include <cstdint>

#include "app/project_file.h"
#include "fuzz_work_dir.h"
#include "support/fake_platform.h"

using namespace kurvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::put("input.dig", data, size);
    testing::FakePlatform platform;
    platform.pictures["chart.jpg"] = {true, 4800, 3600, ""};
    App app(platform, platform);
    if (!read_project_file(app, "input.dig")) {
        fuzz::require(platform.messages.size() == 1 && platform.messages[0].title == "Open dig",
                      "a refused file is reported once");
        return 0;
    }

    fuzz::require(write_project_file(app, "again.dig"), "an opened project can be saved");
    testing::FakePlatform other_platform;
    App again(other_platform, other_platform);
    fuzz::require(read_project_file(again, "again.dig"), "a saved project opens");
    const AppState& a = app.state;
    const AppState& b = again.state;
    fuzz::require(a.image_file == b.image_file, "image name kept");
    for (int i = 0; i < 4; ++i)
        fuzz::require(app.panel.axis_values[i].text == again.panel.axis_values[i].text, "axis values kept");
    fuzz::require(a.next_digitized_row == b.next_digitized_row && a.last_control == b.last_control,
                  "counts kept");
    // The spare slot is saved empty whatever the file held there, so only the points are compared.
    for (int k = 1; k < a.next_digitized_row; ++k)
        fuzz::require(a.digitized_x[k] == b.digitized_x[k] && a.digitized_y[k] == b.digitized_y[k],
                      "digitized positions kept");
    fuzz::require(app.panel.point_table.rows() == a.next_digitized_row, "one table row per point");
    fuzz::require(app.panel.control_table.rows() == a.last_control + 2, "one table row per control point");
    return 0;
}
