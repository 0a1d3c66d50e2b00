// The series box of the Digitize page and the menu items for every series at once.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <set>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "app/control_panel.h"
#include "app/series_commands.h"
#include "app/tool_choice.h"
#include "support/points.h"
#include "workspace/pointer_tools.h"
#include "qt/convert.h"
#include "qt/window_fixture.h"
#include "workspace/cursor.h"
#include "workspace/document_frame.h"

namespace kurvex::qt {
namespace {

// Finds the Digitize page's series widgets by object name once the window fixture has started, and
// adds helpers that read pixels, table rows and model points. In these tests SeriesCommand_0 makes
// a new series after asking its name, _1 renames the current one, _2 deletes it and _3 picks its
// colour.
class SeriesBoxTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        panel = window->control_panel();
        list = panel->findChild<QComboBox*>("SeriesList");
        shown = panel->findChild<QCheckBox*>("SeriesShown");
        // An ASSERT failing in SetUp ends the test before its body runs, so the bodies use list,
        // shown and command without null checks.
        ASSERT_NE(list, nullptr);
        ASSERT_NE(shown, nullptr);
        for (int i = 0; i < 4; ++i) {
            command[i] = panel->findChild<QPushButton*>(QStringLiteral("SeriesCommand_%1").arg(i));
            ASSERT_NE(command[i], nullptr) << i;
        }
    }

    // The pixels around a place of the picture area, with the pointer (and its marker) parked far
    // from it.
    QImage around(QPoint at) {
        // Parks the pointer 20 px in from the picture's bottom-left corner so its marker is not
        // drawn into the sample, which would make two snapshots of one place differ.
        PictureArea* area = window->image_window()->picture();
        QTest::mouseMove(area, QPoint(20, area->height() - 20));
        QImage img(9, 9, QImage::Format_RGB32);
        // Copies the 9 x 9 block centred on at: offsets -4..4 land on columns and rows 0..8, and a
        // place with no picture colour reads as black, so snapshots near an edge still compare.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                img.setPixelColor(dx + 4, dy + 4, area->color_at_px(at.x() + dx, at.y() + dy).value_or(Qt::black));
        return img;
    }
    // True as soon as one of the 81 sampled pixels has exactly the colour; a blended or dimmed
    // shade of it does not count.
    bool shows_colour(QPoint at, Color colour) {
        const QImage img = around(at);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (from_qcolor(img.pixelColor(x, y)) == colour) return true;
        return false;
    }
    void click_picture(QPoint at) {
        QTest::mouseClick(window->image_window()->picture(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QStringList names() const {
        QStringList all;
        for (int i = 0; i < list->count(); ++i) all << list->itemText(i);
        return all;
    }
    // The x column of the table, down to its first empty row.
    QStringList table_x() const {
        QStringList xs;
        const QAbstractItemModel* m = panel->grid1()->model();
        // Column 1 holds X; stopping at the first blank X leaves out empty rows after the points,
        // which series_x has no match for.
        for (int r = 0; r < m->rowCount() && !m->index(r, 1).data().toString().trimmed().isEmpty(); ++r)
            xs << m->index(r, 1).data().toString().trimmed();
        return xs;
    }
    QStringList series_x(std::size_t i) const {
        QStringList xs;
        // Reads the model's own x texts in point order, trimmed like table_x, so equal lists show
        // the table is showing series i.
        window->app().state.series[i].points.for_each([&](const SeriesPoint& p) { xs << qs(p.x_text).trimmed(); });
        return xs;
    }

    ControlPanel* panel = nullptr;
    QComboBox* list = nullptr;
    QCheckBox* shown = nullptr;
    std::array<QPushButton*, 4> command{};
};

TEST_F(SeriesBoxTest, MakesChoosesHidesAndDeletesSeries) {
    App& app = window->app();
    std::vector<std::string> asked;
    // Every name question is recorded; the first answer is "Left" and each later one "Right", so
    // the two new series get those names in that order.
    window->platform().intercept_text_question = [&](const std::string& title) {
        asked.push_back(title);
        return std::optional<std::string>(asked.size() == 1 ? "Left" : "Right");
    };
    // Option1_1 chooses the AddPoint tool, so the picture clicks below add points to the current
    // series.
    QTest::mouseClick(panel->findChild<QRadioButton*>("Option1_1"), Qt::LeftButton);
    ASSERT_EQ(app.state.edit_mode, AddPoint);

    const QPoint left_at(150, 120), right_at[] = {QPoint(230, 170), QPoint(290, 210)};
    // Snapshots of the right-hand places before any point is added there, for comparing once the
    // series is hidden.
    const QImage bare[] = {around(right_at[0]), around(right_at[1])};
    // A new series becomes current, so this click adds one point to "Left" and the next two add
    // two to "Right"; "Series 1" is there from the start.
    QTest::mouseClick(command[0], Qt::LeftButton);
    click_picture(left_at);
    QTest::mouseClick(command[0], Qt::LeftButton);
    for (QPoint at : right_at) click_picture(at);
    EXPECT_EQ(asked, (std::vector<std::string>{"New series", "New series"}));
    ASSERT_EQ(names(), (QStringList{"Series 1", "Left", "Right"}));
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(app.state.series[1].points.size(), 1u);
    EXPECT_EQ(app.state.series[2].points.size(), 2u);
    EXPECT_EQ(table_x(), series_x(2));

    // The box chooses the series the table shows.
    list->setFocus();
    // Up in the box moves to "Left" at index 1, and the model's current series follows it.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(app.state.series.current_index(), 1u);
    EXPECT_EQ(table_x(), series_x(1));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(table_x(), series_x(2));

    // Hidden, a series' markers go while the others' stay.
    const QImage left_shown = around(left_at);
    EXPECT_TRUE(shows_colour(right_at[0], *app.state.series[2].color));
    EXPECT_TRUE(shown->isChecked());
    QTest::mouseClick(shown, Qt::LeftButton);
    EXPECT_FALSE(app.state.series[2].shown);
    EXPECT_FALSE(shown->isChecked());
    list->setCurrentIndex(0);  // what the box shows follows the model, not the other way round
    window->sync();
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(around(left_at), left_shown);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_TRUE(shown->isChecked());
    EXPECT_TRUE(shows_colour(left_at, *app.state.series[1].color));
    for (int i = 0; i < 2; ++i) {
        // Compared with the snapshots from before the points existed, so no trace of the hidden
        // markers is allowed.
        EXPECT_FALSE(shows_colour(right_at[i], *app.state.series[2].color));
        EXPECT_EQ(around(right_at[i]), bare[i]) << "nothing of it, not even dimmed, at point " << i;
    }

    // A deleted series comes back with Undo, with its points, as the current one.
    const QStringList left_x = series_x(1);
    ASSERT_EQ(left_x.size(), 1);
    // Deletes the current series, Left; Right moves to index 1 and the table shows it.
    QTest::mouseClick(command[2], Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"Series 1", "Right"}));
    EXPECT_EQ(table_x(), series_x(1));
    menu_item(window->menuBar(), "menu_edit_undo")->trigger();
    EXPECT_EQ(names(), (QStringList{"Series 1", "Left", "Right"}));
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(table_x(), left_x);
}

TEST_F(SeriesBoxTest, RenamesColoursAndSaysWhyANameIsRefused) {
    App& app = window->app();
    std::string answer = "Control";
    // Every text question gets answer, which stays "Control" throughout, so the rename below turns
    // "Series 1" into "Control".
    window->platform().intercept_text_question = [&](const std::string&) { return std::optional(answer); };
    QTest::mouseClick(command[1], Qt::LeftButton);
    EXPECT_EQ(names(), QStringList{"Control"});
    EXPECT_EQ(list->accessibleName(), "Series");
    // Screen readers get the box's label as its name and the current series' name as its value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Value), "Control");
    messages.clear();
    // The name offered is "Control" again, that of the existing series; no series is added, one
    // message with the series title appears and its text is copied into the hint box.
    QTest::mouseClick(command[0], Qt::LeftButton);
    EXPECT_EQ(list->count(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, kSeriesTitle);
    EXPECT_EQ(app.panel.hint_box.text, messages[0].text);

    // The dialog returns this colour whatever colour it is opened with.
    window->platform().intercept_color_dialog = [](Color) { return std::optional<Color>(rgb(10, 200, 30)); };
    QTest::mouseClick(command[3], Qt::LeftButton);
    EXPECT_EQ(app.state.series.current().color, rgb(10, 200, 30));
    // The button's icon is a swatch of the current series' colour; its centre pixel is sampled.
    const QImage swatch = command[3]->icon().pixmap(10, 10).toImage();
    EXPECT_EQ(from_qcolor(swatch.pixelColor(5, 5)), rgb(10, 200, 30));
    menu_item(window->menuBar(), "menu_edit_undo")->trigger();
    EXPECT_NE(from_qcolor(command[3]->icon().pixmap(10, 10).toImage().pixelColor(5, 5)), rgb(10, 200, 30));

    // Each control says what it does in the hint box when the pointer comes over it.
    std::set<std::string> hints;
    for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(shown), static_cast<QWidget*>(command[0]),
                       static_cast<QWidget*>(command[1]), static_cast<QWidget*>(command[2]),
                       static_cast<QWidget*>(command[3]), panel->findChild<QWidget*>("SeriesMarker"),
                       panel->findChild<QWidget*>("SeriesSorted"), static_cast<QWidget*>(panel->grid1())}) {
        ASSERT_NE(w, nullptr);
        // Cleared before each widget so a hint left by the previous one cannot pass for this
        // one's.
        app.panel.hint_box.text.clear();
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &enter);
        EXPECT_FALSE(app.panel.hint_box.text.empty()) << ss(w->objectName());
        hints.insert(app.panel.hint_box.text);
    }
    // Nine distinct texts: no two of the controls share a hint.
    EXPECT_EQ(hints.size(), 9u);
}

TEST_F(SeriesBoxTest, StandsUnderTheHintBoxOnTheDigitizePageOnly) {
    App& app = window->app();
    QWidget* box = panel->findChild<QWidget*>("SeriesBox");
    QWidget* hint = panel->findChild<QWidget*>("Text3");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_LE(box->geometry().right(), panel->width() - 1);
    EXPECT_LE(box->geometry().bottom(), panel->height() - 1);
    // Only direct children are checked: each lies inside the box, and each button is at least as
    // wide as its size hint so its caption is not cut.
    for (QWidget* w : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(box->rect().contains(w->geometry())) << ss(w->objectName());
        if (qobject_cast<QAbstractButton*>(w)) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << ss(w->objectName()) << " shows its caption whole";
        }
    }
    // The longer hints show whole above it.
    for (const char* text : {kStartHint, kPictureKeysHint}) {
        // The hint label wraps its words: heightForWidth gives the height the text needs at the
        // label's width, which must fit the label, and the label must end above the box.
        app.panel.hint_box.text = text;
        window->sync();
        EXPECT_LE(static_cast<QLabel*>(hint)->heightForWidth(hint->width()), hint->height()) << text;
        EXPECT_LT(hint->geometry().bottom(), box->y()) << text;
    }
    // The Spline page has no series box.
    panel->findChild<QTabBar*>("TabStrip1")->setCurrentIndex(1);
    EXPECT_FALSE(box->isVisible());
    panel->findChild<QTabBar*>("TabStrip1")->setCurrentIndex(0);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(SeriesBoxTest, TheMenusExportAndCopyEverySeries) {
    App& app = window->app();
    window->platform().intercept_text_question = [](const std::string&) { return std::optional<std::string>("Beta"); };
    QTest::mouseClick(panel->findChild<QRadioButton*>("Option1_1"), Qt::LeftButton);
    // One point goes to "Series 1", then a new series "Beta" takes one point of its own.
    click_picture(QPoint(150, 120));
    QTest::mouseClick(command[0], Qt::LeftButton);
    click_picture(QPoint(200, 160));

    menu_item(window->menuBar(), "menu_edit_copy_all_series")->trigger();
    // The clipboard must hold exactly what all_series_clipboard_text builds from the same state,
    // and it must include the second series.
    EXPECT_EQ(ss(QApplication::clipboard()->text()), all_series_clipboard_text(app));
    EXPECT_NE(QApplication::clipboard()->text().indexOf("Beta"), -1);

    // The choice question takes its first option and the file dialog must be a save dialog; the
    // relative name lands in the fixture's temporary working folder.
    window->platform().intercept_choice_question = [](const std::string&) { return std::optional<int>(0); };
    window->platform().intercept_file_dialog = [](const FileDialogRequest&, bool save) {
        EXPECT_TRUE(save);
        return std::optional<std::string>("all.csv");
    };
    // Removed first so the file read below can only be one this export wrote.
    QFile::remove("all.csv");
    menu_item(window->menuBar(), "menu_file_export_all_series")->trigger();
    QFile csv("all.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_NE(text.indexOf("Series 1"), -1);
    EXPECT_NE(text.indexOf("Beta"), -1);
}

}  // namespace
}  // namespace kurvex::qt

namespace kurvex::qt {
namespace {

// A click on a row of the points' table selects its point, and Ctrl+click on a marker selects
// its row: the table and the picture show one selection.
TEST_F(WindowTest, TheTableAndThePictureShareTheSelectedPoint) {
    App& app = window->app();
    // Three points of the current series at x 2000, 3000 and 4000 twips, all at one height.
    for (float x : {2000.f, 3000.f, 4000.f}) add_digitized_point(app, x, 2500);
    window->sync();
    QTableView* table = window->control_panel()->grid1();
    // Clicks the centre of row 1's X cell in the viewport, where the view takes item clicks.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(1, 1)).center());
    QApplication::processEvents();
    // selected_point counts from zero, so row 1 is the second point.
    EXPECT_EQ(app.state.selected_point, 1);

    choose_tool(app, AddPoint);
    picture_press(app, 1, 2, 4000, 2500);  // Ctrl+click on the third point's marker
    picture_release(app, 1, 0, 4000, 2500);
    window->sync();
    ASSERT_TRUE(table->selectionModel()->hasSelection());
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 2);
    EXPECT_EQ(testing::point_count(app), 3u) << "a selecting press adds nothing";
}

TEST_F(SeriesBoxTest, APointOfOneSeriesIsDraggedAndItsErrorBarSetThroughTheWindow) {
    App& app = window->app();
    choose_tool(app, AddPoint);
    for (float x : {2000.f, 4000.f}) add_digitized_point(app, x, 2500);
    // A second series "dose 1" becomes current and takes the next two points, while series 0 keeps
    // the first two.
    ASSERT_FALSE(new_series(app, "dose 1"));
    for (float x : {3000.f, 5000.f}) add_digitized_point(app, x, 4000);
    window->sync();
    PictureArea* area = window->image_window()->picture();
    // Turns a point's twips into picture pixels through to_box and to_px, truncating each to an
    // int.
    const auto on_screen = [&](const SeriesPoint& p) {
        const ImagePoint at = to_box(app, p.x, p.y);
        return QPoint(int(to_px(at.x)), int(to_px(at.y)));
    };
    // Sends one mouse event straight to the picture with its global position, then runs queued
    // events so each step is handled before the next.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                          Qt::KeyboardModifiers keys) {
        QMouseEvent e(type, QPointF(at), area->mapToGlobal(QPointF(at)), button, held, keys);
        QApplication::sendEvent(area, &e);
        QApplication::processEvents();
    };
    const QPoint from = on_screen(app.state.series[1].points[1]);
    const QPoint to = from + QPoint(-30, 25);
    const Color colour = series_look(app, 1).color;
    // Ctrl+press on the marker selects it, a drag moves it, the release ends the step.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(app.state.selected_point, 1);
    // Five moves along the line: with to - from = (-30, 25), step 1 lands (-6, 5) from the start
    // and step 5 lands on to.
    for (int step = 1; step <= 5; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 5, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    window->sync();
    EXPECT_EQ(app.history.undo_text(), "Undo Change points");
    EXPECT_EQ(app.state.series[1].points.size(), 2u);
    EXPECT_EQ(app.state.series[0].points.size(), 2u) << "the other series keeps its points";
    const SeriesPoint moved = app.state.series[1].points[1];
    EXPECT_LE((on_screen(moved) - to).manhattanLength(), 2);
    // The table shows the moved point, highlighted; the picture shows its marker there and not
    // where it was.
    QTableView* table = panel->grid1();
    // Row 1 of the table is point 1 of the current series and shows its new x text.
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), qs(moved.x_text));
    ASSERT_TRUE(table->selectionModel()->hasSelection());
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 1);
    EXPECT_TRUE(shows_colour(to, colour));
    EXPECT_FALSE(shows_colour(from, colour));

    // Shift+click above it: a y error bar, shown in a column of its own and emptied from there.
    EXPECT_EQ(table->model()->columnCount(), 3);
    // A Shift press and release 20 px above the point, with no move between them.
    send(QEvent::MouseButtonPress, to - QPoint(0, 20), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseButtonRelease, to - QPoint(0, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    window->sync();
    ASSERT_TRUE(app.state.series[1].points[1].errors.get(ErrorValues::YPlus));
    ASSERT_EQ(table->model()->columnCount(), 4);
    EXPECT_EQ(table->model()->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("Y +"));
    EXPECT_FALSE(table->model()->index(1, 3).data().toString().isEmpty());
    EXPECT_TRUE(shows_colour(to - QPoint(0, 20), colour)) << "the whisker's cap";
    // Emptying the cell through the model removes the error and its column with it.
    ASSERT_TRUE(table->model()->setData(table->model()->index(1, 3), QString(), Qt::EditRole));
    window->sync();
    EXPECT_FALSE(app.state.series[1].points[1].errors.any());
    EXPECT_EQ(table->model()->columnCount(), 3);
}

}  // namespace
}  // namespace kurvex::qt
