#pragma once
// The control panel: the tab strip with its two pages, the tools, the axis values, the curve
// settings, the two coordinate tables and the hint box, placed as the core's layout says; under
// the hint box, while the Digitize page shows, the series box.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "qt/grid_model.h"
#include "qt/series_table_model.h"
#include "qt/number_box.h"
#include "qt/sync.h"
#include "model/app.h"

namespace kurvex::qt {

class ControlPanel : public QWidget {
    Q_OBJECT
public:
    // after_event runs once a handler has changed the models.
    ControlPanel(App& app, std::function<void()> after_event, QWidget* parent = nullptr);
    void sync();

    QTableView* grid1() const { return grid1_; }
    QTableView* grid2() const { return grid2_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void handle(const std::function<void()>& handler);
    QTableView* make_grid(QWidget* page, QAbstractItemModel* model, const char* name);
    void fit_tools();
    void fit_order_list();
    void place_hint_box();
    void make_series_box();
    void sync_series_box();
    void make_region_box();
    void sync_region_box();

    App& app_;
    std::function<void()> after_event_;
    bool syncing_ = false;

    QTabBar* tabs_;
    QWidget* frame1_;  // "Spline"
    QWidget* frame2_;  // "Digitize"
    std::array<QRadioButton*, tool_count> option1_{};
    std::array<int, tool_count> option1_width_{};  // designed widths, pixels
    QCheckBox* check2_;
    std::array<QCheckBox*, 2> check4_{};  // "log" of the x and the y axis
    std::array<NumberBox*, 4> text4_{};
    NumberBox* text1_;
    QLineEdit* text2_;
    NumberBox* trace_tolerance_;
    QComboBox* trace_spacing_;  // how a trace spreads its points
    NumberBox* trace_count_;    // how many, evenly in x
    QLabel* text3_;
    QLabel* label1_0_;
    QComboBox* combo1_;
    QListWidget* list1_;
    QScrollBar* hscroll1_;
    std::array<QPushButton*, 3> command2_{};
    std::array<QPushButton*, 4> command1_{};
    SeriesTableModel* model1_;
    GridModel* model2_;
    QTableView* grid1_;
    QTableView* grid2_;
    // The series box: the series by name, what may be done to the current one, and whether its
    // markers are drawn.
    QWidget* series_box_ = nullptr;
    QComboBox* series_list_;
    std::array<QPushButton*, 4> series_command_{};  // new, rename, delete, colour
    QCheckBox* series_shown_;
    QComboBox* series_marker_;  // the marker shape of the current series
    QCheckBox* series_sorted_;  // "Sort by x"
    QWidget* region_box_ = nullptr;  // the Region tool, "Clear region" and "Follow loops"
    QPushButton* region_clear_ = nullptr;
    QCheckBox* follow_loops_ = nullptr;

    Shown<TabStrip> shown_tabs_;
    Shown<Frame> shown_frame1_, shown_frame2_;
    std::array<Shown<OptionButton>, tool_count> shown_option1_;
    Shown<CheckBox> shown_check2_;
    std::array<Shown<CheckBox>, 2> shown_check4_;
    std::array<Shown<TextBox>, 4> shown_text4_;
    Shown<TextBox> shown_text1_, shown_text2_, shown_text3_, shown_tolerance_;
    Shown<Label> shown_label1_0_;
    Shown<ComboBox> shown_combo1_, shown_spacing_;
    Shown<TextBox> shown_count_;
    Shown<ListBox> shown_list1_;
    Shown<ScrollBar> shown_hscroll1_;
    Shown<std::array<int, 3>> shown_widths1_, shown_widths2_;
    struct SeriesBoxView {
        std::vector<std::string> names;
        std::size_t current = 0;
        bool shown = true;
        Color color = 0;
        bool visible = true;
        bool operator==(const SeriesBoxView&) const = default;
    };
    Shown<SeriesBoxView> shown_series_;
};

}  // namespace kurvex::qt
