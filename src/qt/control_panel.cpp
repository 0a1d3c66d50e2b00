#include "qt/control_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "app/curve_settings.h"
#include "app/panel_commands.h"
#include "app/open_file.h"
#include "app/series_commands.h"
#include "workspace/region_tool.h"
#include "qt/convert.h"
#include "qt/fixed_border.h"
#include "qt/number_box.h"
#include "qt/read_only_text.h"
#include "state/transform.h"
#include "app/control_panel.h"
#include "app/tool_choice.h"
#include "app/axis_values.h"
#include "workspace/cursor.h"

namespace kurvex::qt {

namespace {

template <typename W>
W* place(W* w, double left, double top, double width, double height, const char* name) {
    w->setGeometry(twips_rect(left, top, width, height));
    w->setObjectName(name);
    return w;
}

QLabel* caption(QWidget* page, const char* text, double left, double top, QColor color) {
    auto* l = new QLabel(QString::fromUtf8(text), page);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    l->move(to_px_i(left), to_px_i(top));
    l->adjustSize();
    return l;
}

// Space kept between a control and the next one on its right.
constexpr int kGap = 2;

// The hint box (twips, on the panel): it keeps its place and width and grows downwards.
constexpr double kHintLeft = 96, kHintTop = 7056, kHintWidth = 2700, kHintHeight = 432;
// The series box stands under the hint box, far enough below it that the program's longer hints
// (what to do first, the picture's keys) still show whole above it: at least this far, lower when
// the font needs more lines.
constexpr double kSeriesBoxTop = kHintTop + 1416;
constexpr double kSeriesBoxHeight = 1236;

// The buttons share one font: the given one, or the first narrower, then smaller one with which
// every caption fits its button.
void fit_captions(const std::array<QPushButton*, 4>& buttons, QFont f) {
    const auto fits = [&] {
        for (const QPushButton* b : buttons)
            if (b->sizeHint().width() > b->width()) return false;
        return true;
    };
    for (double pt = f.pointSizeF(); pt >= 6.0; pt -= 0.5)
        for (int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
            f.setPointSizeF(pt);
            f.setStretch(stretch);
            for (QPushButton* b : buttons) b->setFont(f);
            if (fits()) return;
        }
}

// The width a control may take from its left edge: up to the nearest control that stands on its
// right on the same row, or to the page's right edge.
int room_to_the_right(const QWidget* w) {
    const QRect g = w->geometry();
    int right = w->parentWidget()->width() - kGap;
    for (const QWidget* other :
         w->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect o = other->geometry();
        if (other == w || o.left() <= g.left() || o.top() > g.bottom() || o.bottom() < g.top()) continue;
        right = std::min(right, o.left() - kGap);
    }
    return right - g.left();
}

// The tools form one group across both pages, kept by the core; each page's buttons are
// auto-exclusive only so that a click on the chosen tool leaves it on and readers call them
// radio buttons. The model may turn a page's chosen button off, which auto-exclusion refuses.
void show_checked(QRadioButton* b, bool on) {
    if (b->isChecked() == on) return;
    b->setAutoExclusive(false);
    b->setChecked(on);
    b->setAutoExclusive(true);
}

// Each column as wide as its widest text, and never narrower than the core's width; a table
// wider than its view scrolls sideways.
// Columns past the three designed ones (error values, labels) take the designed width of X.
void fit_columns(QTableView* view, const std::array<int, 3>& designed) {
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        const int cells = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c);
        const int content = std::max(cells, view->horizontalHeader()->sectionSizeHint(c));
        view->setColumnWidth(c, std::max(to_px_i(designed[std::size_t(std::min(c, 1))]), content));
    }
}

// After rows first..last changed, a column grows to what they need and never narrows: measuring
// every row of a long series at each drag step would cost more than the step itself.
void widen_columns(QTableView* view, int first, int last) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    QAbstractItemDelegate* delegate = view->itemDelegate();
    const int rows = std::min(last, first + 64);  // a paste of many rows measures its first
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        int need = view->columnWidth(c);
        for (int r = first; r <= rows; ++r)
            need = std::max(need, delegate->sizeHint(option, view->model()->index(r, c)).width());
        if (need > view->columnWidth(c)) view->setColumnWidth(c, need);
    }
}

// On Linux the toolkit gives a combo box its current text as its name, so a reader hears
// "Cubic spline" and never what the box chooses. A box given a name of its own says it, with the
// current text as its value and its text, and its list as its child; it opens the list when asked.
class NamedComboAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->accessibleName();
        if (t == QAccessible::Value) return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    using ReadOnlyText::text;
    int childCount() const override { return combo()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view())
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == combo()->view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

protected:
    QString whole_text() const override { return combo()->currentText(); }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

constexpr const char* kOwnName = "kurvex_own_accessible_name";

QAccessibleInterface* named_combo_accessible(const QString&, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    if (box && box->property(kOwnName).toBool()) return new NamedComboAccessible(box);
    return nullptr;
}

}  // namespace

ControlPanel::ControlPanel(App& app, std::function<void()> after_event, QWidget* parent)
    : QWidget(parent), app_(app), after_event_(std::move(after_event)) {
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);

    tabs_ = place(new QTabBar(this), 60, 84, 2748, 400, "TabStrip1");
    tabs_->addTab(QStringLiteral("Digitize"));
    tabs_->addTab(QStringLiteral("Spline"));
    tabs_->setDrawBase(true);
    // Any change of tab, by mouse, keys or wheel, switches the page.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        if (syncing_ || i < 0) return;
        handle([&] {
            app_.panel.tabs.selected = i + 1;
            show_chosen_page(app_);
        });
    });

    frame2_ = place(new QWidget(this), 144, 480, 2556, 6324, "Frame2");
    frame1_ = place(new QWidget(this), 144, 480, 2556, 6348, "Frame1");

    // "Digitize" page.
    QWidget* d = frame2_;
    option1_[0] = place(new QRadioButton(d), 96, 276, 624, 192 + 60, "Option1_0");
    check2_ = place(new QCheckBox(QStringLiteral("Orthogonal"), d), 864, 240, 1116, 216 + 60, "Check2");
    caption(d, "X", 204, 552, Qt::blue);
    text4_[0] = place(new NumberBox(d), 432, 528, 630, 300, "Text4_0");
    caption(d, "-", 1200, 564, Qt::blue);
    text4_[1] = place(new NumberBox(d), 1416, 528, 630, 300, "Text4_1");
    caption(d, "Y", 204, 876, Qt::red);
    text4_[2] = place(new NumberBox(d), 432, 852, 630, 300, "Text4_2");
    caption(d, "-", 1200, 876, Qt::red);
    text4_[3] = place(new NumberBox(d), 1416, 852, 645, 300, "Text4_3");
    // The scale of each axis, in the narrow room at the end of its value row.
    for (int i = 0; i < 2; ++i) {
        check4_[i] = place(new QCheckBox(QStringLiteral("log"), d), 2076, i == 0 ? 528 : 852, 480, 300,
                           i == 0 ? "Check4_0" : "Check4_1");
        check4_[i]->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
    }
    check4_[0]->setAccessibleName(QStringLiteral("Log x axis"));
    check4_[1]->setAccessibleName(QStringLiteral("Log y axis"));
    option1_[7] = place(new QRadioButton(d), 96, 1344, 924, 192 + 60, "Option1_7");
    text1_ = place(new NumberBox(d), 1056, 1296, 1092, 288, "Text1");
    text1_->setReadOnly(true);
    // A ratio on a log axis ("5.1648, ×31.62278") needs more than the designed width: the box
    // takes the room up to the page's edge and a narrower letter (the whole text stays its
    // tooltip when even that is short).
    text1_->resize(std::max(text1_->width(), room_to_the_right(text1_)), text1_->height());
    text1_->set_shrinks_to_fit(true);
    option1_[1] = place(new QRadioButton(d), 96, 1776, 1260, 192 + 60, "Option1_1");
    option1_[3] = place(new QRadioButton(d), 96, 2064, 1284, 192 + 60, "Option1_3");
    command2_[0] = place(new QPushButton(QStringLiteral("Clear"), d), 1092, 1740, 684, 252, "Command2_0");
    command2_[2] = place(new QPushButton(QStringLiteral("Save"), d), 1788, 1740, 684, 252, "Command2_2");
    command2_[1] = place(new QPushButton(QStringLiteral("Recal"), d), 1092, 2004, 684, 252, "Command2_1");
    option1_[8] = place(new QRadioButton(d), 96, 2364, 900, 192 + 60, "Option1_8");
    caption(d, "tolerance", 1092, 2388, Qt::black)->setObjectName("tolerance_caption");
    trace_tolerance_ = place(new NumberBox(d), 1944, 2352, 444, 288, "Tolerance");
    trace_tolerance_->setAccessibleName(QStringLiteral("tolerance"));
    // The Markers tool, and how a trace spreads its points, in a row of their own under Trace.
    option1_[9] = place(new QRadioButton(d), 96, 2688, 900, 192 + 60, "Option1_9");
    trace_spacing_ = place(new QComboBox(d), 1008, 2664, 924, 288, "TraceSpacing");
    trace_spacing_->setProperty(kOwnName, true);
    trace_spacing_->setAccessibleName(QStringLiteral("trace points"));
    trace_count_ = place(new NumberBox(d), 1944, 2664, 444, 288, "TraceCount");
    trace_count_->setAccessibleName(QStringLiteral("trace point count"));
    model1_ = new SeriesTableModel(this);
    grid1_ = make_grid(d, model1_, "Grid1");
    grid1_->setGeometry(twips_rect(108, 3012, 2352, 3144));
    // The points' table: a double click types a value, a click picks the row's point.
    grid1_->setEditTriggers(QAbstractItemView::DoubleClicked);
    grid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    model1_->on_edit = [this](int row, PointColumn column, const QString& text) {
        handle([&] { type_point_value(app_, row, column, ss(text)); });
    };
    connect(grid1_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!syncing_ && index.isValid()) handle([&] { pick_point_row(app_, index.row() + 1); });
    });

    // "Spline" page.
    QWidget* sp = frame1_;
    option1_[4] = place(new QRadioButton(sp), 120, 384, 696, 192 + 60, "Option1_4");
    option1_[2] = place(new QRadioButton(sp), 120, 624, 840, 192 + 60, "Option1_2");
    option1_[5] = place(new QRadioButton(sp), 120, 864, 900, 192 + 60, "Option1_5");
    option1_[6] = place(new QRadioButton(sp), 120, 1116, 840, 210 + 60, "Option1_6");
    command1_[0] = place(new QPushButton(QStringLiteral("Clear"), sp), 912, 336, 660, 270, "Command1_0");
    command1_[1] = place(new QPushButton(QStringLiteral("Redrw"), sp), 912, 624, 660, 270, "Command1_1");
    command1_[2] = place(new QPushButton(QStringLiteral("Recalc"), sp), 912, 912, 660, 270, "Command1_2");
    command1_[3] = place(new QPushButton(QStringLiteral("Save"), sp), 1584, 336, 660, 270, "Command1_3");
    label1_0_ = caption(sp, "Tension", 1704, 1332, Qt::blue);
    label1_0_->setObjectName("Label1_0");
    combo1_ = place(new QComboBox(sp), 168, 1488, 1452, 288, "Combo1");
    text2_ = place(new NumberBox(sp), 1728, 1512, 492, 288, "Text2");
    list1_ = place(new QListWidget(sp), 1704, 1524, 576, 240, "List1");
    hscroll1_ = place(new QScrollBar(Qt::Horizontal, sp), 144, 1824, 2172, 180, "HScroll1");
    model2_ = new GridModel(this);
    grid2_ = make_grid(sp, model2_, "Grid2");
    grid2_->setGeometry(twips_rect(156, 2064, 2292, 4152));

    text3_ = place(new QLabel(this), kHintLeft, kHintTop, kHintWidth, kHintHeight, "Text3");
    text3_->setWordWrap(true);
    text3_->setTextFormat(Qt::PlainText);
    text3_->setFrameShape(QFrame::StyledPanel);
    text3_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    make_series_box();
    make_region_box();

    // Captions must read whole: a button narrower than its text grows to the right.
    check2_->resize(std::max(check2_->width(), check2_->sizeHint().width()), check2_->height());
    for (int i = 0; i < tool_count; ++i) option1_width_[i] = option1_[i]->width();

    static const char* const value_names[4] = {"x start value", "x end value", "y start value",
                                               "y end value"};
    for (int i = 0; i < 4; ++i) text4_[i]->setAccessibleName(QString::fromUtf8(value_names[i]));
    text1_->setAccessibleName(QStringLiteral("distance"));
    text2_->setAccessibleName(QStringLiteral("tension"));
    grid1_->setAccessibleName(QStringLiteral("digitized points"));
    grid2_->setAccessibleName(QStringLiteral("spline control points"));
    static const bool combo_factory = [] {
        QAccessible::installFactory(named_combo_accessible);
        return true;
    }();
    (void)combo_factory;
    combo1_->setProperty(kOwnName, true);
    combo1_->setAccessibleName(QStringLiteral("curve type"));
    list1_->setAccessibleName(QStringLiteral("B-spline order"));
    hscroll1_->setAccessibleName(QStringLiteral("tension slider"));

    QFont bold = small;
    bold.setBold(true);
    for (auto* b : command1_) b->setFont(bold);
    for (auto* b : command2_) b->setFont(bold);

    // Wiring: every widget event goes to a core handler.
    for (int i = 0; i < tool_count; ++i) {
        connect(option1_[i], &QRadioButton::clicked, this, [this, i] {
            if (syncing_) return;
            handle([&] { choose_tool(app_, i); });
            for (int j = 0; j < tool_count; ++j) show_checked(option1_[j], app_.panel.tools[j].value);
        });
        option1_[i]->installEventFilter(this);
    }
    connect(check2_, &QCheckBox::clicked, this, [this](bool on) {
        if (syncing_) return;
        handle([&] {
            app_.panel.orthogonal.value = on ? 1 : 0;
            orthogonal_toggled(app_);
        });
    });
    for (int i = 0; i < 2; ++i)
        connect(check4_[i], &QCheckBox::clicked, this, [this, i](bool on) {
            if (syncing_) return;
            handle([&] {
                app_.panel.log_scale[i].value = on ? 1 : 0;
                log_scale_toggled(app_, i);
            });
        });
    for (int i = 0; i < 4; ++i) {
        connect(text4_[i], &QLineEdit::textEdited, this, [this, i](const QString& t) {
            app_.panel.axis_values[i].text = ss(t);  // typing alone never recomputes
        });
        connect(text4_[i], &QLineEdit::returnPressed, this,
                [this, i] { handle([&] { axis_value_key(app_, i, 13, 0); }); });
    }
    connect(combo1_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (syncing_) return;
        handle([&] {
            app_.panel.curve_kinds.list_index = i;
            curve_kind_chosen(app_);
        });
    });
    // A new selection, by mouse or arrow keys, is the list's click.
    connect(list1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncing_ || row < 0) return;
        handle([&] {
            app_.panel.bspline_orders.list_index = row;
            bspline_order_chosen(app_);
        });
    });
    // The tolerance is a setting of the tool, not an edit: typing it makes no undo step.
    connect(trace_tolerance_, &QLineEdit::textEdited, this, [this](const QString& t) {
        app_.panel.trace_tolerance.text = ss(t);
        if (after_event_) after_event_();  // the preview follows the tolerance
    });
    trace_tolerance_->setMouseTracking(true);
    trace_tolerance_->installEventFilter(this);
    // So are the count and the spacing of a trace's points.
    connect(trace_count_, &QLineEdit::textEdited, this, [this](const QString& t) { app_.panel.trace_count.text = ss(t); });
    connect(trace_spacing_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (syncing_) return;
        app_.panel.trace_spacing.list_index = i;
        trace_count_->setEnabled(i == 0);
    });
    connect(text2_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (syncing_) return;
        handle([&] {
            app_.panel.tension_box.text = ss(t);
            tension_typed(app_);
        });
    });
    // The tension follows every change of the scroll position: thumb, arrows, track and keys.
    connect(hscroll1_, &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_) return;
        handle([&] {
            app_.panel.tension_scroll.value = v;
            tension_scrolled(app_);
        });
    });
    for (QWidget* w : {static_cast<QWidget*>(text2_), static_cast<QWidget*>(list1_)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    list1_->viewport()->setMouseTracking(true);
    list1_->viewport()->installEventFilter(this);
    grid1_->installEventFilter(this);  // its hint says how points are picked and typed into
    // The buttons in their order on the two pages.
    static void (*const digitize_commands[3])(App&) = {clear_points, recalculate_points, save_digitized_points};
    static void (*const spline_commands[4])(App&) = {clear_control_points, redraw_spline, recalculate_spline,
                                                     save_spline_points};
    for (int i = 0; i < 3; ++i) {
        command2_[i]->installEventFilter(this);
        connect(command2_[i], &QPushButton::clicked, this, [this, i] { handle([&] { digitize_commands[i](app_); }); });
    }
    for (int i = 0; i < 4; ++i) {
        command1_[i]->installEventFilter(this);
        connect(command1_[i], &QPushButton::clicked, this, [this, i] { handle([&] { spline_commands[i](app_); }); });
    }

    sync();
}

QTableView* ControlPanel::make_grid(QWidget* page, QAbstractItemModel* model, const char* name) {
    auto* view = new QTableView(page);
    view->setObjectName(name);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(16);
    view->horizontalHeader()->setHighlightSections(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    // Numbers with five decimals must fit the narrow columns whole.
    QFont f = view->font();
    f.setPointSizeF(6.5);
    view->setFont(f);
    view->setTextElideMode(Qt::ElideNone);
    view->setStyleSheet(QStringLiteral("QTableView::item { padding: 0px 1px; }"));
    return view;
}

void ControlPanel::handle(const std::function<void()>& handler) {
    app_.history.before_event(app_);
    handler();
    app_.history.after_event(app_, Gesture::Single);
    if (after_event_) after_event_();
}

bool ControlPanel::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            keep_border_fixed(sub);
            // The designed width is that of the page area; the window's frame comes on top, so
            // that the tab strip and the hint box show whole.
            const int frame = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
            app_.panel.window.width = PanelForm{}.window.width + to_twips(2 * frame);
        }
    }
    return QWidget::event(event);
}

void ControlPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_hint_box();
}

// The tools share one font: the panel's, or the first narrower, then smaller one with which
// every caption fits the room up to the control on its right.
void ControlPanel::fit_tools() {
    std::array<int, tool_count> room{};
    for (int i = 0; i < tool_count; ++i) room[i] = room_to_the_right(option1_[i]);
    QFont f = font();
    const double size = f.pointSizeF();
    bool fits = false;
    for (double pt = size; pt >= 6.0 && !fits; pt -= 0.5) {
        for (int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
            f.setPointSizeF(pt);
            f.setStretch(stretch);
            for (auto* b : option1_) b->setFont(f);
            fits = true;
            for (int i = 0; i < tool_count; ++i) fits = fits && option1_[i]->sizeHint().width() <= room[i];
            if (fits) break;
        }
    }
    for (int i = 0; i < tool_count; ++i) {
        QRadioButton* b = option1_[i];
        b->resize(std::min(room[i], std::max(option1_width_[i], b->sizeHint().width())), b->height());
    }
}

// Whole rows only: as many as fit between the list's top and the table below, at least one.
void ControlPanel::fit_order_list() {
    const int frame = 2 * list1_->frameWidth();
    const int row = list1_->count() > 0 ? list1_->sizeHintForRow(0) : list1_->fontMetrics().height() + 2;
    const int room = grid2_->y() - kGap - list1_->y() - frame;
    const int rows = std::max(1, room / std::max(row, 1));
    list1_->resize(list1_->width(), rows * row + frame);
}

// The hint box keeps its place and width and grows downwards to show a longer hint whole, as far
// as the window reaches.
void ControlPanel::place_hint_box() {
    const QRect designed = twips_rect(kHintLeft, kHintTop, kHintWidth, kHintHeight);
    int h = std::max(designed.height(), text3_->heightForWidth(designed.width()));
    // As far as the window reaches, or the series box while it shows.
    const int bottom = !series_box_ || series_box_->isHidden() ? height() - 4 : series_box_->y() - kGap;
    h = std::min(h, std::max(designed.height(), bottom - designed.top()));
    text3_->setGeometry(designed.x(), designed.y(), designed.width(), h);
}

bool ControlPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        const QString name = watched == list1_->viewport() ? QStringLiteral("List1") : watched->objectName();
        const int bar = name.lastIndexOf('_');
        const std::string control = ss(bar < 0 ? name : name.left(bar));
        const int index = bar < 0 ? 0 : name.mid(bar + 1).toInt();
        const std::string before = app_.panel.hint_box.text;
        show_panel_hint(app_, control, index);
        if (app_.panel.hint_box.text != before && after_event_) after_event_();
    }
    return QWidget::eventFilter(watched, event);
}

void ControlPanel::sync() {
    syncing_ = true;
    const PanelForm& p = app_.panel;
    shown_tabs_.sync(p.tabs, [&](const TabStrip& t) { tabs_->setCurrentIndex(t.selected - 1); });
    shown_frame1_.sync(p.spline_page, [&](const Frame& f) {
        frame1_->setVisible(f.visible);
        frame1_->setEnabled(f.enabled);
    });
    shown_frame2_.sync(p.digitize_page, [&](const Frame& f) {
        frame2_->setVisible(f.visible);
        frame2_->setEnabled(f.enabled);
    });
    bool captions = false;
    for (int i = 0; i < tool_count; ++i)
        shown_option1_[i].sync(p.tools[i], [&](const OptionButton& o) {
            if (option1_[i]->text() != qs(o.caption)) {
                option1_[i]->setText(qs(o.caption));
                captions = true;
            }
            show_checked(option1_[i], o.value);
            option1_[i]->setEnabled(o.enabled);
        });
    if (captions) fit_tools();
    shown_check2_.sync(p.orthogonal, [&](const CheckBox& c) {
        check2_->setCheckState(c.value == 0 ? Qt::Unchecked : c.value == 1 ? Qt::Checked : Qt::PartiallyChecked);
    });
    for (int i = 0; i < 4; ++i)
        shown_text4_[i].sync(p.axis_values[i], [&](const TextBox& t) {
            if (text4_[i]->text() != qs(t.text)) text4_[i]->setText(qs(t.text));
            // A value the transform refused is marked until a calibration accepts it.
            text4_[i]->setStyleSheet(t.fault.empty() ? QString() : QStringLiteral("background: #ffc8c8"));
            text4_[i]->set_fault(qs(t.fault));
        });
    for (int i = 0; i < 2; ++i)
        shown_check4_[i].sync(p.log_scale[i], [&](const CheckBox& c) { check4_[i]->setChecked(c.value == 1); });
    shown_text1_.sync(p.distance_box, [&](const TextBox& t) { text1_->setText(qs(t.text)); });
    shown_tolerance_.sync(p.trace_tolerance, [&](const TextBox& t) {
        if (trace_tolerance_->text() != qs(t.text)) trace_tolerance_->setText(qs(t.text));
    });
    shown_text2_.sync(p.tension_box, [&](const TextBox& t) {
        if (text2_->text() != qs(t.text)) text2_->setText(qs(t.text));
        text2_->setVisible(t.visible);
        text2_->setEnabled(t.enabled);
    });
    shown_text3_.sync(p.hint_box, [&](const TextBox& t) {
        text3_->setText(qs(t.text));
        place_hint_box();
    });
    shown_label1_0_.sync(p.setting_caption, [&](const Label& l) {
        label1_0_->setText(qs(l.caption));
        label1_0_->adjustSize();
        label1_0_->setVisible(l.visible);
    });
    shown_count_.sync(p.trace_count, [&](const TextBox& t) {
        if (trace_count_->text() != qs(t.text)) trace_count_->setText(qs(t.text));
    });
    shown_spacing_.sync(p.trace_spacing, [&](const ComboBox& c) {
        if (trace_spacing_->count() != static_cast<int>(c.items.size())) {
            trace_spacing_->clear();
            for (const auto& item : c.items) trace_spacing_->addItem(qs(item));
        }
        trace_spacing_->setCurrentIndex(c.list_index);
        trace_count_->setEnabled(c.list_index == 0);
    });
    shown_combo1_.sync(p.curve_kinds, [&](const ComboBox& c) {
        if (combo1_->count() != static_cast<int>(c.items.size())) {
            combo1_->clear();
            for (const auto& item : c.items) combo1_->addItem(qs(item));
        }
        combo1_->setCurrentIndex(c.list_index);
        combo1_->setVisible(c.visible);
    });
    shown_list1_.sync(p.bspline_orders, [&](const ListBox& l) {
        list1_->clear();
        for (const auto& item : l.items) list1_->addItem(qs(item));
        list1_->setCurrentRow(l.list_index);
        list1_->setVisible(l.visible);
        list1_->setEnabled(l.enabled);
        fit_order_list();
    });
    shown_hscroll1_.sync(p.tension_scroll, [&](const ScrollBar& s) {
        hscroll1_->setRange(s.min, s.max);
        hscroll1_->setSingleStep(s.small_change);
        hscroll1_->setPageStep(s.large_change);
        hscroll1_->setValue(s.value);
        hscroll1_->setVisible(s.visible);
    });
    bool widths1 = false, widths2 = false;
    shown_widths1_.sync(p.point_table.col_width, [&](const std::array<int, 3>&) { widths1 = true; });
    shown_widths2_.sync(p.control_table.col_width, [&](const std::array<int, 3>&) { widths2 = true; });
    const SeriesTableModel::Change change = model1_->show(app_);
    if (change.kind == SeriesTableModel::Change::Whole || widths1)
        fit_columns(grid1_, p.point_table.col_width);
    else if (change.kind == SeriesTableModel::Change::Rows)
        widen_columns(grid1_, change.first, change.last);
    // The selected point's row is highlighted with its marker.
    const long selected = app_.state.selected_point;
    const int shown_row = grid1_->selectionModel()->hasSelection()
                              ? grid1_->selectionModel()->selectedRows().value(0).row()
                              : -1;
    if (selected != shown_row) {
        if (selected >= 0 && selected < model1_->rowCount())
            grid1_->selectRow(int(selected));
        else
            grid1_->clearSelection();
    }
    if (model2_->show(p.control_table) || widths2) fit_columns(grid2_, p.control_table.col_width);
    sync_series_box();
    sync_region_box();
    syncing_ = false;
}

// Under the series box: the Region tool, the command that clears its region, and whether a trace
// follows a curve through its turns in x.
void ControlPanel::make_region_box() {
    const int top = series_box_->y() + series_box_->height() + 4 * kGap;
    region_box_ = new QWidget(this);
    region_box_->setObjectName("RegionBox");
    region_box_->setGeometry(series_box_->x(), top, series_box_->width(), to_px_i(600));
    QWidget* b = region_box_;
    option1_[Region] = place(new QRadioButton(b), 0, 0, 900, 192 + 60, "Option1_10");
    region_clear_ = place(new QPushButton(QStringLiteral("Clear region"), b), 1374, 0, 1326, 252, "ClearRegion");
    QFont bold = font();
    bold.setBold(true);
    region_clear_->setFont(bold);
    region_clear_->setToolTip(QStringLiteral("Trace and Markers look inside the plot area again"));
    follow_loops_ = place(new QCheckBox(QStringLiteral("Follow loops"), b), 0, 300, 1326, 276, "FollowLoops");
    follow_loops_->setToolTip(QStringLiteral("A trace follows a curve that turns back in x, as one path"));
    connect(region_clear_, &QPushButton::clicked, this, [this] { handle([&] { clear_region(app_); }); });
    connect(follow_loops_, &QCheckBox::clicked, this, [this](bool on) {
        if (syncing_) return;
        handle([&] { app_.panel.follow_loops.value = on ? 1 : 0; });
    });
    for (QWidget* w : {static_cast<QWidget*>(region_clear_), static_cast<QWidget*>(follow_loops_)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void ControlPanel::sync_region_box() {
    const bool visible = app_.panel.digitize_page.visible;
    if (region_box_->isHidden() == visible) region_box_->setVisible(visible);
    const bool drawn = !app_.state.region.empty();
    if (region_clear_->isEnabled() != drawn) region_clear_->setEnabled(drawn);
    const bool loops = app_.panel.follow_loops.value != 0;
    if (follow_loops_->isChecked() != loops) follow_loops_->setChecked(loops);
}

void ControlPanel::make_series_box() {
    series_box_ = place(new QWidget(this), kHintLeft, kSeriesBoxTop, kHintWidth, kSeriesBoxHeight, "SeriesBox");
    int top = series_box_->y();
    for (const char* hint : {kStartHint, kPictureKeysHint, kPictureLoadedHint}) {
        text3_->setText(QString::fromUtf8(hint));
        top = std::max(top, text3_->y() + text3_->heightForWidth(text3_->width()) + 2 * kGap);
    }
    text3_->clear();
    series_box_->move(series_box_->x(), top);
    QWidget* b = series_box_;
    // The list and its check box on the first row, the commands in two rows under them.
    series_list_ = place(new QComboBox(b), 0, 0, 1326, 288, "SeriesList");
    series_list_->setProperty(kOwnName, true);
    series_list_->setAccessibleName(QStringLiteral("Series"));
    // A long name is cut in the box and whole in the opened list, with the whole name as tooltip.
    series_list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    series_list_->setMinimumContentsLength(6);
    series_list_->view()->setTextElideMode(Qt::ElideNone);
    series_shown_ = place(new QCheckBox(QStringLiteral("Show series"), b), 1422, 6, 1278, 276, "SeriesShown");
    static const char* const captions[4] = {"New series", "Rename series", "Delete series", "Colour..."};
    static const char* const names[4] = {"New series", "Rename series", "Delete series", "Series colour"};
    static const char* const objects[4] = {"SeriesCommand_0", "SeriesCommand_1", "SeriesCommand_2",
                                           "SeriesCommand_3"};
    static void (*const commands[4])(App&) = {menu_new_series, menu_rename_series,
                                              [](App& a) { delete_series(a); }, menu_series_color};
    for (int i = 0; i < 4; ++i) {
        auto* button = place(new QPushButton(QString::fromUtf8(captions[i]), b), i % 2 == 0 ? 0 : 1374,
                             336 + 300 * (i / 2), 1326, 252, objects[i]);
        button->setAccessibleName(QString::fromUtf8(names[i]));
        connect(button, &QPushButton::clicked, this, [this, i] { handle([&] { commands[i](app_); }); });
        series_command_[i] = button;
    }
    QFont bold = font();
    bold.setBold(true);
    fit_captions(series_command_, bold);
    // The marker shape and the order, on a row of their own under the commands.
    series_marker_ = place(new QComboBox(b), 0, 936, 1326, 288, "SeriesMarker");
    series_marker_->setProperty(kOwnName, true);
    series_marker_->setAccessibleName(QStringLiteral("Series marker"));
    series_marker_->setToolTip(QStringLiteral("Marker of the series"));
    for (const char* shape : {"Square", "Circle", "Triangle", "Cross", "Diamond"})
        series_marker_->addItem(QString::fromUtf8(shape));
    series_sorted_ = place(new QCheckBox(QStringLiteral("Sort by x"), b), 1422, 942, 1278, 276, "SeriesSorted");
    series_sorted_->setToolTip(QStringLiteral("Keep the points of the series in order of x"));
    connect(series_marker_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (syncing_ || i < 0) return;
        handle([&] { set_series_marker(app_, MarkerShape(i)); });
    });
    connect(series_sorted_, &QCheckBox::clicked, this, [this](bool on) {
        if (syncing_) return;
        handle([&] { set_series_order(app_, on ? PointOrder::ByX : PointOrder::AsMade); });
    });

    connect(series_list_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (syncing_ || i < 0) return;
        handle([&] { choose_series(app_, std::size_t(i)); });
    });
    connect(series_shown_, &QCheckBox::clicked, this, [this](bool on) {
        if (syncing_) return;
        handle([&] { show_series(app_, on); });
    });
    for (QWidget* w : b->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

// The box shows the series as they are: their names in order, the current one chosen, whether its
// markers are drawn and, on the colour button, the colour they are drawn in.
void ControlPanel::sync_series_box() {
    const SeriesSet& set = app_.state.series;
    SeriesBoxView now;
    now.names.reserve(set.count());
    for (std::size_t i = 0; i < set.count(); ++i) now.names.push_back(set[i].name);
    now.current = set.current_index();
    now.shown = set.current().shown;
    now.color = set.current().color.value_or(app_.state.draw_colors[kPrefDigitized]);
    now.visible = app_.panel.digitize_page.visible;
    shown_series_.sync(now, [&](const SeriesBoxView& v) {
        bool same = series_list_->count() == int(v.names.size());
        for (int i = 0; same && i < series_list_->count(); ++i) same = ss(series_list_->itemText(i)) == v.names[i];
        if (!same) {
            series_list_->clear();
            int widest = 0;
            for (const std::string& name : v.names) {
                series_list_->addItem(qs(name));
                widest = std::max(widest, series_list_->view()->fontMetrics().horizontalAdvance(qs(name)));
            }
            // The opened list as wide as its longest name, up to twice the panel's width.
            series_list_->view()->setMinimumWidth(std::min(widest + 24, 2 * width()));
        }
        QPixmap swatch(10, 10);
        swatch.fill(to_qcolor(v.color));
        QPainter(&swatch).drawRect(0, 0, 9, 9);
        series_command_[3]->setIcon(QIcon(swatch));
        series_box_->setVisible(v.visible);
        place_hint_box();
    });
    // Whatever the box was left showing, it shows the model's choice.
    if (series_list_->currentIndex() != int(now.current)) series_list_->setCurrentIndex(int(now.current));
    if (series_list_->toolTip() != series_list_->currentText()) series_list_->setToolTip(series_list_->currentText());
    if (series_shown_->isChecked() != now.shown) series_shown_->setChecked(now.shown);
    const int marker = int(set.current().marker);
    if (series_marker_->currentIndex() != marker) series_marker_->setCurrentIndex(marker);
    const bool sorted = set.current().order == PointOrder::ByX;
    if (series_sorted_->isChecked() != sorted) series_sorted_->setChecked(sorted);
}

}  // namespace kurvex::qt
