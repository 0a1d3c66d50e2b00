// The control panel and the readouts as a user and assistive technology meet them: whole numbers,
// names and roles, controls that do not run into each other, borders that stay fixed.
#include <QAccessible>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include "files/number_text.h"
#include "app/curve_settings.h"
#include "qt/convert.h"
#include "qt/number_box.h"
#include "qt/readout_box.h"
#include "qt/window_fixture.h"
#include "workspace/markers_tables.h"
#include "app/tool_choice.h"
#include "workspace/curve_driver.h"

namespace kurvex::qt {
namespace {

// The text area a cell's text is drawn in, as the table's style lays it out.
QRect cell_text_rect(QTableView* view, const QModelIndex& index) {
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.fontMetrics = QFontMetrics(view->font());
    opt.rect = view->visualRect(index);
    opt.text = index.data().toString();
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    opt.index = index;
    opt.widget = view;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
}

TEST_F(WindowTest, EveryTableCellShowsItsWholeText) {
    App& app = window->app();
    const double values[][2] = {{1798.82287, -601.77822}, {1234567.8, -0.00012}, {-601.77822, 1234567.8}};
    for (const auto& v : values) {
        SeriesPoint point;
        point.x_text = format_axis_number(v[0], kRowPattern, false);
        point.y_text = format_axis_number(v[1], kRowPattern, false);
        app.state.series.edit_current().points.push_back(point);
        show_current_series(app);
        ++app.state.last_control;
        append_control_row(app, v[0], v[1]);
    }
    window->sync();
    ControlPanel* panel = window->control_panel();
    for (QTableView* view : {panel->grid1(), panel->grid2()}) {
        const QFontMetrics fm(view->font());
        QStringList seen;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            for (int c = 1; c < 3; ++c) {
                const QModelIndex index = view->model()->index(r, c);
                const QString text = index.data().toString();
                seen << text;
                EXPECT_LE(fm.horizontalAdvance(text), cell_text_rect(view, index).width())
                    << view->objectName().toStdString() << " " << text.toStdString() << " in a column of "
                    << view->columnWidth(c);
            }
        for (const char* t : {"1798.82287", "-601.77822", "1234567.8", "-0.00012"})
            EXPECT_TRUE(seen.contains(QString::fromLatin1(t))) << t;
    }
    // Narrow numbers keep the designed widths; Clear brings a widened table back to them.
    EXPECT_GT(panel->grid1()->columnWidth(1), to_px_i(app.panel.point_table.col_width[1]));
    app.state.series.edit_current().points.clear();
    show_current_series(app);
    window->sync();
    EXPECT_EQ(panel->grid1()->columnWidth(1), to_px_i(app.panel.point_table.col_width[1]));
}

TEST_F(WindowTest, NumberBoxesAndReadoutsNeverShowACutNumber) {
    App& app = window->app();
    auto* x_end = window->control_panel()->findChild<NumberBox*>("Text4_1");
    auto* graph = window->image_window()->findChild<ReadoutBox*>("Text1");
    ASSERT_TRUE(x_end && graph);
    struct Case {
        const char* text;
        bool fits;
    };
    for (const Case c : {Case{"1.00", true}, Case{"1000000", false}, Case{"-123456789.125", false}}) {
        app.panel.axis_values[1].text = c.text;
        window->sync();
        const QString text = QString::fromLatin1(c.text);
        ASSERT_EQ(x_end->text(), text);
        if (x_end->textFits()) {
            EXPECT_EQ(x_end->shownText(), text);
            EXPECT_TRUE(x_end->toolTip().isEmpty());
        } else {
            // Only the start shows, and the ellipsis says there is more; the tooltip has it all.
            EXPECT_TRUE(x_end->shownText().endsWith(QChar(0x2026))) << c.text;
            EXPECT_TRUE(text.startsWith(x_end->shownText().chopped(1))) << c.text;
            EXPECT_EQ(x_end->toolTip(), text);
        }
        if (c.fits) {
            EXPECT_TRUE(x_end->textFits()) << c.text;
        }
    }
    // Typed and given with Enter, a long value shows its start and the ellipsis again, while the
    // focus stays in the box; the next key edits the whole text.
    x_end->setFocus();
    x_end->selectAll();
    QTest::keyClicks(x_end, "-2500000.125");
    EXPECT_EQ(x_end->shownText(), "-2500000.125");
    QTest::keyClick(x_end, Qt::Key_Return);
    EXPECT_EQ(app.panel.axis_values[1].text, "-2500000.125");
    ASSERT_FALSE(x_end->textFits());
    EXPECT_TRUE(x_end->shownText().endsWith(QChar(0x2026)));
    QTest::keyClick(x_end, Qt::Key_Backspace);
    EXPECT_EQ(x_end->shownText(), "-2500000.12");

    for (const char* text :
         {"1.5, 2.25", "-123456789.12345, -987654321.54321 and far more digits than fit"}) {
        app.image_window.graph_readout.text = text;
        window->sync();
        const QString shown = graph->shownText();
        EXPECT_LE(graph->fontMetrics().horizontalAdvance(shown), graph->width() - 8) << text;
        EXPECT_TRUE(shown == QString::fromLatin1(text) || shown.endsWith(QChar(0x2026))) << text;
    }
}

TEST_F(WindowTest, ReadoutsAndControlsSpeakToAssistiveTechnology) {
    App& app = window->app();
    app.image_window.twips_readout.text = "1200, 3400";
    app.image_window.graph_readout.text = "0.25, 0.75";
    app.image_window.color_readout.text = "RGB(12, 34, 56)";
    window->sync();
    const struct {
        const char* object;
        const char* name;
        std::string value;
    } readouts[] = {{"Text3", "Twip", app.image_window.twips_readout.text},
                    {"Text1", "X-Y", app.image_window.graph_readout.text},
                    {"Text2", "Color", app.image_window.color_readout.text}};
    for (const auto& r : readouts) {
        auto* box = window->image_window()->findChild<ReadoutBox*>(r.object);
        ASSERT_NE(box, nullptr) << r.object;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(a, nullptr) << r.object;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(r.name));
        EXPECT_EQ(a->text(QAccessible::Value), qs(r.value));
        EXPECT_TRUE(a->state().readOnly);
        // Screen readers on AT-SPI read a field's text through the text interface.
        QAccessibleTextInterface* t = a->textInterface();
        ASSERT_NE(t, nullptr) << r.object;
        EXPECT_EQ(t->characterCount(), qs(r.value).size());
        EXPECT_EQ(t->text(0, t->characterCount()), qs(r.value));
    }

    // Every control a reader reaches says what it is; the six rows of the preferences each name
    // their own drawing.
    const struct {
        QWidget* root;
        const char* object;
        const char* name;
    } named[] = {
        {window->image_window(), "Picture1", "picture"},
        {window->control_panel(), "Grid1", "digitized points"},
        {window->control_panel(), "Grid2", "spline control points"},
        {window->control_panel(), "Combo1", "curve type"},
        {window->control_panel(), "List1", "B-spline order"},
        {window->control_panel(), "HScroll1", "tension slider"},
        {window->prefs_sub(), "Shape1_5", "axes colour"},
        {window->prefs_sub(), "Command2_5", "Set axes colour..."},
        {window->prefs_sub(), "Shape1_0", "digitized points colour"},
        {window->prefs_sub(), "Command2_1", "Set spline control points colour..."},
    };
    for (const auto& n : named) {
        QWidget* w = n.root->findChild<QWidget*>(n.object);
        ASSERT_NE(w, nullptr) << n.object;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name),
                  QString::fromLatin1(n.name));
    }
    // The curve-type box says its own name, and its choice as its value and its text.
    QAccessibleInterface* combo =
        QAccessible::queryAccessibleInterface(window->control_panel()->findChild<QWidget*>("Combo1"));
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Value), QStringLiteral("Cubic spline"));
    ASSERT_NE(combo->textInterface(), nullptr);
    EXPECT_EQ(combo->textInterface()->text(0, -1), QStringLiteral("Cubic spline"));
    EXPECT_EQ(combo->childCount(), 1);
    QStringList prefs_names;
    for (int i = 0; i < 6; ++i)
        for (const char* kind : {"Shape1_%1", "Command2_%1"})
            prefs_names << QAccessible::queryAccessibleInterface(
                               window->prefs_sub()->findChild<QWidget*>(QString::fromLatin1(kind).arg(i)))
                               ->text(QAccessible::Name);
    prefs_names.removeDuplicates();
    EXPECT_EQ(prefs_names.size(), 12);
    QLabel* swatch = nullptr;
    for (QLabel* l : window->image_window()->findChildren<QLabel*>())
        if (l->accessibleName() == "colour under the pointer") swatch = l;
    EXPECT_NE(swatch, nullptr);

    ControlPanel* panel = window->control_panel();
    const struct {
        const char* object;
        const char* name;
    } boxes[] = {{"Text4_0", "x start value"}, {"Text4_1", "x end value"}, {"Text4_2", "y start value"},
                 {"Text4_3", "y end value"},   {"Text1", "distance"},      {"Text2", "tension"}};
    for (const auto& b : boxes) {
        QWidget* w = panel->findChild<QWidget*>(b.object);
        ASSERT_NE(w, nullptr) << b.object;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name),
                  QString::fromLatin1(b.name));
    }

    // The tools are radio buttons, and a click on the chosen one keeps it chosen.
    for (int i = 0; i < 8; ++i) {
        auto* tool = panel->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(i));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tool)->role(), QAccessible::RadioButton) << i;
    }
    auto* axis = panel->findChild<QRadioButton*>("Option1_0");
    auto* measure = panel->findChild<QRadioButton*>("Option1_7");
    auto* add_control = panel->findChild<QRadioButton*>("Option1_4");
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(axis, Qt::LeftButton, Qt::NoModifier, QPoint(5, axis->height() / 2));
        EXPECT_TRUE(axis->isChecked());
        EXPECT_EQ(app.state.edit_mode, Axis);
    }
    QTest::mouseClick(measure, Qt::LeftButton, Qt::NoModifier, QPoint(5, measure->height() / 2));
    EXPECT_FALSE(axis->isChecked());
    EXPECT_TRUE(measure->isChecked());
    // A tool of the other page turns this page's tool off.
    choose_tool(app, AddControl);
    window->sync();
    EXPECT_FALSE(measure->isChecked());
    EXPECT_TRUE(add_control->isChecked());
}

TEST_F(WindowTest, PanelControlsNeitherOverlapNorClip) {
    ControlPanel* panel = window->control_panel();
    // The tab strip and the hint box lie inside the panel.
    for (const char* name : {"TabStrip1", "Text3", "Frame1", "Frame2"}) {
        QWidget* w = panel->findChild<QWidget*>(name);
        EXPECT_LE(w->geometry().right(), panel->width() - 1) << name;
    }
    // Every tool shows its whole caption and stops short of the control on its right.
    for (int i = 0; i < 8; ++i) {
        auto* tool = panel->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(i));
        EXPECT_LE(tool->sizeHint().width(), tool->width()) << tool->text().toStdString();
        for (QWidget* other :
             tool->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == tool || other->x() <= tool->x()) continue;
            EXPECT_FALSE(tool->geometry().intersects(other->geometry()))
                << tool->text().toStdString() << " runs into " << other->objectName().toStdString();
        }
    }
    // The caption over the order list and the tension box stands at its place.
    EXPECT_EQ(panel->findChild<QWidget*>("Label1_0")->y(), to_px_i(1332));
    // The order list shows whole rows only.
    App& app = window->app();
    for (int i = 0; i < 5; ++i) {
        app.state.control_x[i] = 300.0f * (i + 1);
        app.state.control_y[i] = 500.0f;
    }
    app.state.last_control = 4;
    app.panel.curve_kinds.list_index = BSpline;
    curve_kind_chosen(app);
    fill_order_list(app);
    window->sync();
    auto* list = panel->findChild<QListWidget*>("List1");
    ASSERT_GT(list->count(), 1);
    const int row = list->sizeHintForRow(0);
    const int inside = list->height() - 2 * list->frameWidth();
    EXPECT_EQ(inside % row, 0) << "rows of " << row << " in " << inside;
    EXPECT_GE(inside / row, 1);
    EXPECT_LT(list->geometry().bottom(), panel->grid2()->y());
}

// A drag as a hand makes it: the pointer comes to the place, presses, moves and lets go.
void drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mouseMove(w, from);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

// The preferences window is made when it first shows: it shows what the program holds then
// (switches and colours changed before, as a loaded project's are) and takes the focus.
TEST_F(WindowTest, ThePreferencesShowWhatWasSetBeforeTheyFirstOpen) {
    App& app = window->app();
    app.prefs_window.switches[kPrefRuler].value = 2;
    app.prefs_window.switches[kPrefCurve].value = 0;
    app.prefs_window.swatches[kPrefRuler].fill_color = 0x0080FF;  // orange, as 0x00BBGGRR
    menu_item(window->menuBar(), "menu_view_set")->trigger();
    QApplication::processEvents();
    QMdiSubWindow* sub = window->prefs_sub();
    ASSERT_TRUE(sub->isVisible());
    EXPECT_EQ(window->findChild<QMdiArea*>()->activeSubWindow(), sub);
    EXPECT_EQ(sub->findChild<QCheckBox*>(QStringLiteral("Check1_%1").arg(kPrefRuler))->checkState(),
              Qt::PartiallyChecked);
    EXPECT_EQ(sub->findChild<QCheckBox*>(QStringLiteral("Check1_%1").arg(kPrefCurve))->checkState(), Qt::Unchecked);
    EXPECT_EQ(sub->findChild<QLabel*>(QStringLiteral("Shape1_%1").arg(kPrefRuler))->accessibleDescription(),
              "#ff8000");
}

TEST_F(WindowTest, ThePanelAndThePreferencesKeepTheirSizeButMove) {
    menu_item(window->menuBar(), "menu_view_set")->trigger();
    QApplication::processEvents();
    for (QMdiSubWindow* sub : {window->panel_sub(), window->prefs_sub()}) {
        ASSERT_TRUE(sub->isVisible());
        sub->move(200, 100);
        const QSize size = sub->size();
        const QPoint corner(sub->width() - 2, sub->height() - 2), left_edge(1, sub->height() / 2);
        drag(sub, corner, corner + QPoint(40, 30));
        drag(sub, left_edge, left_edge + QPoint(-30, 0));
        EXPECT_EQ(sub->size(), size) << sub->windowTitle().toStdString();
        EXPECT_EQ(sub->pos(), QPoint(200, 100)) << sub->windowTitle().toStdString();
        // The title bar still moves it.
        const QPoint title(sub->width() / 2, sub->contentsMargins().top() / 2);
        drag(sub, title, title + QPoint(-20, 10));
        EXPECT_EQ(sub->pos(), QPoint(180, 110)) << sub->windowTitle().toStdString();
        EXPECT_EQ(sub->size(), size);
    }
}

}  // namespace
}  // namespace kurvex::qt
