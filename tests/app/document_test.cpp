// What happens to the document as a whole: the one question before unsaved work goes, picture
// loads as undoable steps, and numbers that follow the calibration wherever they are shown.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "support/points.h"
#include "app/new_file.h"
#include "files/number_text.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "app/table_export.h"
#include "state/transform.h"
#include "app/calibrated_chart.h"
#include "app/open_file.h"
#include "workspace/cursor.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/zoom.h"
#include "app/axis_values.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;

// The last two fields of a line.
std::pair<std::string, std::string> last_two(const std::string& line, char separator) {
    // second is the last separator and first is the one before it; the fields are the text between
    // them and the text after second. For "a,b,c" with ',', second is 3 and first is 1, giving "b"
    // and "c".
    const std::size_t second = line.rfind(separator), first = line.rfind(separator, second - 1);
    return {line.substr(first + 1, second - first - 1), line.substr(second + 1)};
}

// Extends the calibrated chart fixture with two saved projects, other.dig with one point and
// base.dig with two, which the tests open and replace.
class DocumentTest : public testing::CalibratedChartTest {
protected:
    // The add-point tool is chosen before the presses, so each press adds one point. Saving after
    // the first press and again after the second makes the one-point and two-point projects.
    // Messages from setup are then cleared, so each test counts only its own.
    void SetUp() override {
        testing::CalibratedChartTest::SetUp();
        event([&] { choose_tool(app, AddPoint); });
        press(0.3, 0.6);
        ASSERT_TRUE(write_project_file(app, "other.dig"));  // a project of one point
        press(0.5, 0.4);
        ASSERT_TRUE(write_project_file(app, "base.dig"));  // and one of two
        platform.messages.clear();
    }

    // One event as the window delivers it.
    void event(const std::function<void()>& handler, Gesture gesture = Gesture::Single) {
        app.history.before_event(app);
        handler();
        app.history.after_event(app, gesture);
    }
    // A click at a place given as a share of the picture box.
    void press(double fx, double fy) {
        const float x = float(fx * app.image_window.picture.width), y = float(fy * app.image_window.picture.height);
        event([&] { picture_press(app, 1, 0, x, y); }, Gesture::Press);
        event([&] { picture_release(app, 1, 0, x, y); }, Gesture::Release);
    }
    int points() const { return int(testing::point_count(app)); }
    // Reads point k through the calibration in force, so its value changes whenever the axes or
    // their values change.
    GraphPoint reads(int k) const {
        return image_to_graph(app, testing::point(app, k).x, testing::point(app, k).y);
    }

    // base.dig opened again, with a third point not saved.
    void unsaved_work() {
        app.frame.ended = false;
        ASSERT_TRUE(read_project_file(app, "base.dig"));
        press(0.7, 0.3);
        ASSERT_EQ(points(), 3);
        ASSERT_TRUE(app.history.modified());
        platform.save_questions.clear();
        platform.messages.clear();
    }
};

// Every path that replaces the document, with each answer to the one question it asks.
TEST_F(DocumentTest, EveryPathThatReplacesTheDocumentAsksFirst) {
    // Each path pairs a way of replacing the document with a check that it went on. Exit is judged
    // by the count of end calls, and closing the window by close_main_window's return value, kept
    // in closes.
    struct Path {
        const char* name;
        std::function<void()> run;
        std::function<bool()> went_on;
    };
    bool closes = false;
    // other.dig holds one point, so a count of one shows the project was replaced.
    const auto opened_other = [&] { return points() == 1; };
    const Path paths[] = {
        {"Open dig...",
         [&] {
             platform.open_answers = {std::string("other.dig")};
             menu_open_project(app);
         },
         opened_other},
        {"a project from Recent", [&] { open_recent(app, full_path("other.dig")); }, opened_other},
        {"a dropped project", [&] { open_file(app, (dir / "other.dig").string()); }, opened_other},
        // main() hands the name to the same command as a drop, by its full path, after the banner.
        {"a project on the command line", [&] { open_file(app, full_path("other.dig")); }, opened_other},
        {"Clear image", [&] { menu_view_clear(app); },
         [&] { return points() == 0 && !app.image_window.picture.has_picture; }},
        {"Exit", [&] { menu_exit(app); }, [&] { return platform.end_calls == 1; }},
        {"closing the window", [&] { closes = close_main_window(app); }, [&] { return closes; }},
    };
    using A = SaveAnswer;
    // Cancel keeps the work and Discard goes on. Save with a file name writes that file and goes
    // on, while Save whose dialog returns nothing stops, just like Cancel.
    const struct {
        A answer;
        std::optional<std::string> save_as;  // the save dialog's answer
        bool goes_on;
    } answers[] = {
        {A::Cancel, std::nullopt, false},
        {A::Discard, std::nullopt, true},
        {A::Save, std::string("answer.dig"), true},
        {A::Save, std::nullopt, false},  // the save dialog cancelled: nothing is lost
    };
    // Every path is run against every answer, 7 paths by 4 answers, and each run starts from fresh
    // unsaved work.
    for (const Path& path : paths) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(path.name) + ", answer " + std::to_string(int(a.answer)) +
                         (a.save_as ? " saved" : ""));
            unsaved_work();
            platform.end_calls = 0;
            closes = false;
            // Removed so that the exists check below can only pass if this run saved the file.
            fs::remove(dir / "answer.dig");
            platform.save_question_answers = {a.answer};
            platform.save_answers = {a.save_as};
            path.run();
            // Exactly one question is asked, whatever the answer, and its text is fixed.
            ASSERT_EQ(platform.save_questions.size(), 1u);
            EXPECT_EQ(platform.save_questions[0].text, "Save changes to the project?");
            EXPECT_EQ(path.went_on(), a.goes_on);
            if (!a.goes_on) {
                EXPECT_EQ(points(), 3);
                EXPECT_TRUE(app.history.modified());
            }
            if (a.save_as) {
                ASSERT_TRUE(fs::exists(dir / *a.save_as));
                // The saved file is searched for the exact heading line and count line, CRLF
                // endings included.
                EXPECT_NE(testing::read_file(dir / *a.save_as).find("[digitized coordinates]\r\n 4 \r\n"),
                          std::string::npos)
                    << "the three points were saved";
            }
        }
        // Nothing unsaved: no question, and the path goes on.
        SCOPED_TRACE(std::string(path.name) + ", nothing unsaved");
        unsaved_work();
        // Saving first clears the modified state, so the path must go on without a question.
        ASSERT_TRUE(write_project_file(app, "saved.dig"));
        platform.end_calls = 0;
        closes = false;
        path.run();
        EXPECT_TRUE(platform.save_questions.empty());
        EXPECT_TRUE(path.went_on());
    }
}

// Two answers are queued, but only Discard may be used. Exit asks once, shows its message and ends
// the program once. The close that follows returns true without asking, so the queued Cancel is
// never consumed.
TEST_F(DocumentTest, ExitAsksOnceAndTheCloseThatEndsTheProgramAsksNothing) {
    unsaved_work();
    platform.save_question_answers = {SaveAnswer::Discard, SaveAnswer::Cancel};
    menu_exit(app);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, kExitText);
    EXPECT_EQ(platform.end_calls, 1);
    EXPECT_TRUE(close_main_window(app));  // the application's quit closes the window
    EXPECT_EQ(platform.save_questions.size(), 1u);
}

// Before clearing, the x end value box is set to 20 and key code 13, a carriage return, is sent.
// This makes the box's reset to "1.00" visible.
TEST_F(DocumentTest, ClearImageDiscardsWhatItSaysItDiscards) {
    unsaved_work();
    app.panel.axis_values[1].text = "20";
    event([&] { axis_value_key(app, 1, 13, 0); });
    platform.save_question_answers = {SaveAnswer::Discard};
    menu_view_clear(app);
    EXPECT_EQ(points(), 0);
    EXPECT_EQ(app.panel.point_table.rows(), 2);
    EXPECT_EQ(app.state.last_control, -1);
    EXPECT_EQ(app.state.image_file, "");
    EXPECT_EQ(app.frame.project_file, "");
    EXPECT_EQ(app.panel.axis_values[1].text, "1.00");
    EXPECT_EQ(app.image_window.caption.caption, " ");
    EXPECT_FALSE(app.history.modified());
    EXPECT_FALSE(app.history.can_undo());
    // The start values on the default axes: the x-axis end reads 1.
    EXPECT_NEAR(image_to_graph(app, app.image_window.x_axis.X2, app.image_window.x_axis.Y2).X, 1, 1e-9);
    // A later save names no picture.
    platform.save_answers = {std::string("after.dig")};
    ASSERT_TRUE(menu_save_project(app));
    // After a clear, the name offered to the save dialog is default.dig, not a name taken from a
    // picture.
    EXPECT_EQ(platform.save_requests.back().file_name, "default.dig");
}

// Every way a picture comes in leaves the points, asks nothing, and is one undoable step.
TEST_F(DocumentTest, EveryPictureLoadIsOneUndoableStepAndLeavesTheDocumentUnsaved) {
    // The bytes are never decoded: the fake platform answers with the size registered for this
    // path in platform.pictures.
    const std::string cleaner = (dir / "cleaner scan.jpg").string();
    testing::write_file(cleaner, "pixels");
    platform.pictures[cleaner] = PictureInfo{true, 4800, 3600, {}};  // the same chart, half the pixels
    const DateTime when{2026, 12, 14, 9, 30, 0};
    const std::string pasted = (dir / "pasted-20261214-093000.png").string();
    platform.pictures[pasted] = PictureInfo{true, 4800, 3600, {}};
    const struct {
        const char* name;
        std::function<bool()> load;
    } loads[] = {
        {"Load image...",
         [&] {
             platform.open_answers = {cleaner};
             menu_load_image(app);
             return true;
         }},
        {"a picture from Recent",
         [&] {
             open_recent(app, cleaner);
             return true;
         }},
        {"a dropped picture", [&] { return open_file(app, cleaner); }},
        {"Paste image",
         [&] {
             // Removed before each paste, so a file left by an earlier paste does not remain.
             fs::remove(pasted);
             return paste_image(app, "PNG bytes", when);
         }},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        // Each load starts from base.dig opened again, so undo has a known calibration and known
        // point readings to return to.
        ASSERT_TRUE(read_project_file(app, "base.dig"));
        const Line axis = app.image_window.x_axis;
        const GraphPoint second = reads(2);
        platform.save_questions.clear();

        // Run as one event, so the whole load must become a single history step that one undo
        // takes back.
        event([&] { ASSERT_TRUE(l.load()); });
        EXPECT_TRUE(platform.save_questions.empty());
        EXPECT_TRUE(app.history.modified());
        EXPECT_EQ(points(), 2);
        // A new picture resets the axes, which puts X1 at a quarter of the new picture's width.
        EXPECT_EQ(app.image_window.x_axis.X1, app.image_window.picture.width / 4) << "the axes start again";
        EXPECT_EQ(app.panel.hint_box.text, kPictureLoadedHint);
        EXPECT_EQ(app.history.undo_text(), "Undo Load picture");

        // The cleaner scan keeps the calibration: one undo, and the points read as before.
        app.history.undo(app);
        EXPECT_EQ(app.image_window.x_axis, axis);
        EXPECT_NEAR(reads(2).X, second.X, 1e-9);
        EXPECT_NEAR(reads(2).Y, second.Y, 1e-9);
        EXPECT_TRUE(app.history.modified()) << "the project's picture is another one";
        EXPECT_NE(app.state.image_file, "chart.jpg");
        app.history.redo(app);
        EXPECT_EQ(app.image_window.x_axis.X1, app.image_window.picture.width / 4);
    }
}

// The digitize table, digitize.txt, the CSV and the clipboard give the same numbers after the
// calibration changes, and so do the control-point table, spline.txt and its CSV.
TEST_F(DocumentTest, TheTablesTheFilesTheCsvAndTheClipboardAgree) {
    // Three control points are added as well, so the spline export and the control table have rows
    // to compare.
    event([&] { choose_tool(app, AddControl); });
    press(0.3, 0.7);
    press(0.5, 0.5);
    press(0.7, 0.4);
    // Writes both exports, then compares each table row with the matching line of the file, the
    // CSV and the clipboard. The file line must be the two cell texts as print_zone_line lays them
    // out. The CSV line loses its last character before splitting, and its last two fields must
    // equal the clipboard's last two exactly. The cells must match those full numbers to within
    // 0.6e-4.
    const auto agree = [&](const char* after) {
        SCOPED_TRACE(after);
        save_digitized_points(app);
        save_spline_points(app);
        struct Table {
            TableChoice choice;
            const Grid& grid;
            int rows;
            const char* file;
            std::string csv;
        };
        // The row count is the number of points for the digitize table, and last_control + 1 for
        // the control table.
        const Table tables[] = {
            {TableChoice::Digitized, app.panel.point_table, points(), kDigitizeExport, digitized_csv_text(app)},
            {TableChoice::Controls, app.panel.control_table, app.state.last_control + 1, kSplineExport,
             spline_csv_text(app)},
        };
        for (const Table& t : tables) {
            std::istringstream file(testing::read_file(t.file)), csv(t.csv),
                clip(table_clipboard_text(app, t.choice));
            std::string line, clip_line;
            // The first line of each source is a heading, and it is skipped.
            std::getline(file, line), std::getline(csv, line), std::getline(clip, clip_line);  // headings
            for (int row = 1; row <= t.rows; ++row) {
                const std::string x = t.grid.cell(row, 1), y = t.grid.cell(row, 2);
                std::getline(file, line);
                EXPECT_EQ(line + "\n", print_zone_line(x, y)) << "row " << row;
                std::getline(csv, line);
                std::getline(clip, clip_line);
                // The CSV and the clipboard hold the same numbers at full precision.
                const auto [X, Y] = last_two(line.substr(0, line.size() - 1), ',');
                EXPECT_EQ(last_two(clip_line, '\t'), std::make_pair(X, Y)) << "row " << row;
                EXPECT_NEAR(read_leading_number(x), std::stod(X), 0.6e-4)
                    << "row " << row << ": " << x << ", " << X;
                EXPECT_NEAR(read_leading_number(y), std::stod(Y), 0.6e-4)
                    << "row " << row << ": " << y << ", " << Y;
            }
        }
    };
    agree("the points were added");
    const std::string before = app.panel.point_table.cell(2, 1);

    // Drags the x axis's far end in ten steps of 70 right and 9 up. It releases at 700 right and
    // 90 up, the tenth step's spot.
    event([&] { choose_tool(app, Axis); });
    const Line lx = app.image_window.x_axis;
    event([&] { picture_press(app, 1, 0, lx.X2, lx.Y2); }, Gesture::Press);
    for (int i = 1; i <= 10; ++i)  // in steps a slow hand makes
        event([&] { picture_pointer_move(app, 1, 0, lx.X2 + 70 * i, lx.Y2 - 9 * i); }, Gesture::DragMove);
    event([&] { picture_release(app, 1, 0, lx.X2 + 700, lx.Y2 - 90); }, Gesture::Release);
    EXPECT_NE(app.panel.point_table.cell(2, 1), before) << "the table follows the axis dragged";
    agree("an axis drag");

    // A typed value and then a ticked log axis each change the calibration, and after each one all
    // outputs must still agree. The y box is set to 1 before the tick, which must turn on y_log.
    app.panel.axis_values[3].text = "250";
    event([&] { axis_value_key(app, 3, 13, 0); });
    agree("a value typed");

    app.panel.axis_values[2].text = "1";
    app.panel.log_scale[1].value = 1;
    event([&] { log_scale_toggled(app, 1); });
    ASSERT_TRUE(app.state.transform.y_log);
    agree("a log axis ticked");

    // Recal writes its own form, as it always did.
    recalculate_points(app);
    // After recalculation, no cell begins with '#'. Each cell is the reading formatted with the
    // pattern shown.
    EXPECT_EQ(app.panel.point_table.cell(1, 1).rfind("#", 0), std::string::npos);
    EXPECT_EQ(app.panel.point_table.cell(1, 1), format_number(reads(1).X, "#######.0###"));
}

TEST_F(DocumentTest, ARowThatShowsTheCalibrationInForceKeepsItsText) {
    ASSERT_TRUE(read_project_file(app, "base.dig"));
    const Grid opened = app.panel.point_table;           // six decimals, as opening writes them
    event([&] { choose_tool(app, AddPoint); });  // recomputes from the lines: the same frame
    // Each of the four cells in the two rows is compared as text, so any change of format would
    // show.
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) EXPECT_EQ(app.panel.point_table.cell(row, col), opened.cell(row, col));
}

// Each case first enters a valid 10, which fixes the transform and the undo text. It then types
// the case's text. A refused text must leave both unchanged, set a fault that the hint quotes
// after a fixed prefix, and add no undo step. An accepted text clears the fault, and the x end
// then reads the value. Surrounding spaces, exponents, a leading plus and a space between digit
// groups are accepted. A comma gets a hint to use a point.
TEST_F(DocumentTest, AxisValuesThatAreNotNumbersAreRefusedVisibly) {
    const struct {
        const char* text;
        const char* fault;  // a part of the box's tooltip; empty when the value is taken
        double value;
    } cases[] = {
        {"abc", "\"abc\" is not a number.", 0},
        {"12,5", "decimals take a point here (12.5)", 0},
        {"", "The box is empty", 0},
        {"   ", "The box is empty", 0},
        {"10 mm", "\"10 mm\" is not a number.", 0},
        {"1e", "is not a number", 0},
        {"1e999", "too large", 0},
        {" 12.5 ", "", 12.5},
        {"1e3", "", 1000},
        {"-2.5", "", -2.5},
        {".5", "", 0.5},
        {"+4", "", 4},
        {"1 000", "", 1000},
        {"1.5E-07", "", 1.5e-7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        app.panel.axis_values[1].text = "10";
        event([&] { axis_value_key(app, 1, 13, 0); });
        const AxisTransform before = app.state.transform;
        const std::string undo = app.history.undo_text();
        app.panel.axis_values[1].text = c.text;
        event([&] { axis_value_key(app, 1, 13, 0); });
        const std::string& fault = app.panel.axis_values[1].fault;
        if (*c.fault) {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
            EXPECT_TRUE(app.state.transform == before);
            EXPECT_EQ(app.panel.hint_box.text.rfind("The x end value is refused: " + fault, 0), 0u)
                << app.panel.hint_box.text;
            EXPECT_EQ(app.history.undo_text(), undo) << "nothing changed";
        } else {
            EXPECT_EQ(fault, "");
            EXPECT_EQ(app.panel.hint_box.text.find("refused"), std::string::npos) << "no refusal left";
            // The tolerance is relative to the value: for 1000 it is 1e-6. For the exact-value
            // cases it is tiny.
            EXPECT_NEAR(image_to_graph(app, app.image_window.x_axis.X2, app.image_window.x_axis.Y2).X, c.value,
                        1e-9 * std::fabs(c.value));
        }
    }
}

// A box that holds a refused value must not leak into a zoom. After zoom_picture with 2 at 1000,
// 1000, point 2 must read the same (X within 1e-6, Y within 1e-5), and its table row must keep its
// text.
TEST_F(DocumentTest, AZoomKeepsWhatPointsReadWhileABoxIsRefused) {
    const GraphPoint second = reads(2);
    app.panel.axis_values[1].text = "12,5";
    event([&] { axis_value_key(app, 1, 13, 0); });
    ASSERT_FALSE(app.panel.axis_values[1].fault.empty());
    const std::vector<std::string> rows{app.panel.point_table.cell(2, 1), app.panel.point_table.cell(2, 2)};
    float x = 1000, y = 1000;
    event([&] { ASSERT_TRUE(zoom_picture(app, 2, x, y)); });
    EXPECT_NEAR(reads(2).X, second.X, 1e-6);
    EXPECT_NEAR(reads(2).Y, second.Y, 1e-5);
    EXPECT_EQ(app.panel.point_table.cell(2, 1), rows[0]);
    EXPECT_EQ(app.panel.point_table.cell(2, 2), rows[1]);
}

}  // namespace
}  // namespace kurvex
