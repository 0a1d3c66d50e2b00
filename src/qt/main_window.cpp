/*
 * Builds the main frame: an MDI area holding the image window and control panel, with the
 * preferences and proposal windows added on demand, plus menus and picture callbacks that call
 * into App's core functions. Nearly every command goes through handle, which brackets it with the
 * edit history's before_event and after_event and then calls sync. sync pushes the model's window
 * geometry, menu checks and child views out to the widgets. eventFilter carries the user's moves
 * and resizes back into the model, and placing_ keeps sync's own placements from echoing. Axis
 * reading runs on the thread pool, tagged with a counter so that only the latest reading not given
 * up is finished.
 */
#include "qt/main_window.h"

#include <QApplication>
#include <QPointer>
#include <QThreadPool>
#include <cmath>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScrollBar>
#include <QResizeEvent>
#include <new>

#include "qt/convert.h"
#include "app/axis_reading.h"
#include "app/startup.h"
#include "app/main_window.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "state/calibration_grid.h"
#include "app/preferences.h"
#include "workspace/axis_points_entry.h"
#include "workspace/cursor.h"
#include "workspace/pointer_tools.h"
#include "workspace/document_frame.h"
#include "workspace/magnifier.h"
#include "workspace/view_reset.h"
#include "workspace/zoom.h"

namespace kurvex::qt {

MainWindow::MainWindow() : app_(std::make_unique<App>(platform_, platform_)) {
    setWindowTitle(QStringLiteral("Kurvex DEMO"));
    mdi_ = new QMdiArea(this);
    mdi_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdi_);

    image_ = new ImageWindow(*app_);
    image_sub_ = mdi_->addSubWindow(image_, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    image_sub_->setWindowTitle(QStringLiteral("Image"));
    image_sub_->setObjectName("form1");

    // The panel calls back into sync after changing the model itself, so the other views follow.
    panel_ = new ControlPanel(*app_, [this] { sync(); });
    panel_sub_ = mdi_->addSubWindow(panel_, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    panel_sub_->setWindowTitle(QStringLiteral("Control panel"));
    panel_sub_->setObjectName("Form2");

    // The preferences window is made when it is first shown (prefs_sub).
    for (QMdiSubWindow* sub : {image_sub_, panel_sub_}) sub->installEventFilter(this);
    platform_.attach(this, image_->picture());
    platform_.fitted_size = [this](QSize own) {
        // The same fit as the double click, whole in both directions.
        double w = 0, h = 0;
        // The aspect ratio is height over width, with the width kept at least 1 against division
        // by zero. The fitted size in twips becomes device pixels rounded up and at least 1; for
        // example, 600 x 400 pixels at a device pixel ratio of 2 gives 1200 x 800.
        fit_inside(fit_room(*app_), double(own.height()) / std::max(1, own.width()), w, h);
        const qreal dpr = devicePixelRatioF();
        return QSize(std::max(1, int(std::ceil(to_px(w) * dpr))),
                     std::max(1, int(std::ceil(to_px(h) * dpr))));
    };
    wire_picture();
    pdf_ = std::make_unique<PopplerPdfPort>(this);
    build_menus();
}

QMdiSubWindow* MainWindow::prefs_sub() {
    // Made on the first call, from the Preference menu or from sync once the model shows the
    // window, and hidden until sync places it.
    if (!prefs_sub_) {
        prefs_ = new PrefsWindow(*app_, [this] { sync(); });
        // A fixed dialog border with no control box: it closes through OK, Cancel or Save only.
        prefs_sub_ = mdi_->addSubWindow(prefs_, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        prefs_sub_->setWindowTitle(QStringLiteral("Preference"));
        prefs_sub_->setObjectName("Form3");
        prefs_sub_->hide();
        prefs_sub_->installEventFilter(this);
    }
    return prefs_sub_;
}

MainWindow::~MainWindow() {
    // Tells a running worker to stop; a result already posted is dropped by the QPointer check.
    if (reading_stop_) reading_stop_->store(true);
}

void MainWindow::propose_axes() {
    // A reading still under way is dropped without telling the core before a new one begins.
    give_up_reading(false);
    std::optional<AxisReadingJob> job;
    handle([&] { job = begin_axis_reading(*app_, pdf_program()); });
    if (!job) return;
    // Each reading gets a new number; if reading 1 is given up and reading 2 started, a late
    // result from 1 finds reading_ == 2 and is ignored.
    const int reading = reading_ = ++readings_started_;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    reading_stop_ = stop;
    give_up_->setEnabled(true);
    QPointer<MainWindow> self(this);
    QThreadPool::globalInstance()->start([self, job = *job, stop, reading] {
        auto result = std::make_shared<AxisReading>(read_axes(job, stop.get()));
        // A stopped reading posts nothing back.
        if (stop->load()) return;
        // Back on the window's thread, where the window is looked for (it may be gone).
        QMetaObject::invokeMethod(
            qApp,
            [self, job, result, reading] {
                // self is null once the window is destroyed; a number mismatch means this reading
                // was given up or replaced.
                if (!self || self->reading_ != reading) return;
                self->reading_ = 0;
                self->reading_stop_.reset();
                self->give_up_->setEnabled(false);
                self->handle([&] { finish_axis_reading(*self->app_, job, *result); });
            },
            Qt::QueuedConnection);
    });
}

// say is true only from the Escape shortcut, where the core is told through abandon_axis_reading;
// other commands end the reading silently.
void MainWindow::give_up_reading(bool say) {
    if (!reading_) return;
    reading_ = 0;
    if (reading_stop_) reading_stop_->store(true);
    reading_stop_.reset();
    give_up_->setEnabled(false);
    if (say) handle([&] { abandon_axis_reading(*app_); });
}

void MainWindow::handle(const std::function<void()>& handler, Gesture gesture) {
    app_->history.before_event(*app_);
    try {
        handler();
    } catch (const std::bad_alloc&) {
        // The large reads (pictures, traces, pasted pictures) say so themselves and change
        // nothing; anything else that runs out of memory stops where it is, and the program goes
        // on (what it changed so far is one step Undo takes back).
        platform_.message_box("There was not enough memory to finish this; the program goes on without it.",
                              "Kurvex");
    }
    // Runs after a caught bad_alloc too, so what changed before it forms one undo step; other
    // exceptions pass on without after_event or sync.
    app_->history.after_event(*app_, gesture);
    sync();
}

void MainWindow::zoom_view(double factor) {
    // About the centre of the visible part of the picture.
    QScrollArea* scroll = image_->scroll_area();
    const QPoint centre = scroll->viewport()->rect().center();
    // The viewport's centre, in the picture's own coordinates, is the point the zoom keeps in
    // place.
    const QPoint on_box = image_->picture()->mapFrom(scroll->viewport(), centre);
    zoom_about(factor, to_twips(on_box.x()), to_twips(on_box.y()), centre);
}

void MainWindow::zoom_about(double factor, float x, float y, QPoint in_view) {
    bool changed = false;
    // A factor of 0 (the Fit action) fits instead of zooming; nothing scrolls when the core
    // reports no change.
    handle([&] { changed = factor > 0 ? zoom_picture(*app_, factor, x, y) : zoom_fit(*app_, x, y); });
    if (!changed) return;
    // The same feature of the picture comes back under the pointer (or the centre).
    QScrollArea* scroll = image_->scroll_area();
    const QPoint box = image_->picture()->pos();
    // Scrolls so the zoomed point sits at in_view: if the point is now 800 px into the picture and
    // in_view.x is 200, the bar goes to box.x() + 600.
    scroll->horizontalScrollBar()->setValue(box.x() + int(std::lround(to_px(x))) - in_view.x());
    scroll->verticalScrollBar()->setValue(box.y() + int(std::lround(to_px(y))) - in_view.y());
}

void MainWindow::update_edit_menu() {
    // The actions exist only after build_menus.
    if (!undo_) return;
    const EditHistory& h = app_->history;
    undo_->setText(qs(h.undo_text()));
    undo_->setEnabled(h.can_undo());
    redo_->setText(qs(h.redo_text()));
    redo_->setEnabled(h.can_redo());
}

void MainWindow::wire_picture() {
    PictureArea* area = image_->picture();
    // A drag is one undo step from its press to its release; a run of nudges is one step.
    // The pointer's place on the box as shown is a place of the document's frame to the core.
    const auto in_frame = [this](float x, float y) {
        const ImagePoint p = to_frame(*app_, x, y);
        return std::pair{static_cast<float>(p.x), static_cast<float>(p.y)};
    };
    area->on_press = [this, in_frame](int b, int s, float x, float y) {
        const auto [fx, fy] = in_frame(x, y);
        handle([&] { picture_press(*app_, b, s, fx, fy); }, Gesture::Press);
    };
    area->on_move = [this, in_frame](int b, int s, float x, float y) {
        const auto [fx, fy] = in_frame(x, y);
        // A move with a button held is DragMove, so the drag stays one undo step from press to
        // release; a bare move is Single.
        handle([&] { picture_pointer_move(*app_, b, s, fx, fy); }, b != 0 ? Gesture::DragMove : Gesture::Single);
    };
    area->on_release = [this, in_frame](int b, int s, float x, float y) {
        const auto [fx, fy] = in_frame(x, y);
        handle([&] { picture_release(*app_, b, s, fx, fy); }, Gesture::Release);
    };
    area->on_key = [this](int code, int s) { handle([&] { picture_key(*app_, code, s); }, Gesture::Key); };
    area->on_double_click = [this] { handle([&] { picture_double_click(*app_); }); };
    area->on_keyboard_focus = [this] { handle([&] { picture_focused_by_keys(*app_); }); };
    area->on_zoom = [this](double factor, float x, float y) {
        // The point in twips becomes picture pixels and then viewport pixels, where zoom_about
        // puts it back after zooming.
        const QPoint at = image_->picture()->mapTo(image_->scroll_area()->viewport(), QPoint(int(to_px(x)), int(to_px(y))));
        zoom_about(factor, x, y, at);
    };
    // Beside the picture: the corner drag and the release that ends it.
    image_->on_move = [this](int b, int s, float x, float y) { handle([&] { image_window_pointer_move(*app_, b, s, x, y); }); };
}

void MainWindow::build_menus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // With an empty command the action gets no connection, and the caller connects its own.
    auto item = [this](QMenu* menu, const char* text, const char* name, std::function<void(App&)> command) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(name));
        if (command) connect(a, &QAction::triggered, this, [this, command] { handle([&] { command(*app_); }); });
        return a;
    };
    item(file, "Open dig...", "menu_open_digitize", menu_open_project);
    QAction* load = file->addAction(QStringLiteral("Load &image..."));
    load->setObjectName("Menu_file_loadimage");
    connect(load, &QAction::triggered, this, [this] { handle([&] { menu_load_image(*app_); }); });
    add_open_items(file);
    file->addSeparator();
    item(file, "Save dig...", "menu_file_savedig", menu_save_project);
    item(file, "Save [digitize.txt]", "menu_save_digitize", [](App& a) { save_digitized_points(a); });
    item(file, "Save [spline.txt]", "menu_save_spline", [](App& a) { save_spline_points(a); });
    add_export_items(file);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName("Menu_file_exit");
    connect(exit, &QAction::triggered, this, [this] { handle([&] { menu_exit(*app_); }); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    undo_ = edit->addAction(QStringLiteral("Undo"));
    undo_->setObjectName("menu_edit_undo");
    // Undo and Redo bypass handle, so they are not themselves recorded by before_event and
    // after_event; sync then shows the restored state.
    undo_->setShortcut(QKeySequence::Undo);
    connect(undo_, &QAction::triggered, this, [this] {
        app_->history.undo(*app_);
        sync();
    });
    redo_ = edit->addAction(QStringLiteral("Redo"));
    redo_->setObjectName("menu_edit_redo");
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(redo_, &QAction::triggered, this, [this] {
        app_->history.redo(*app_);
        sync();
    });
    edit->addSeparator();
    build_edit_menu(edit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* reset = view->addAction(QStringLiteral("Reset image size"));
    reset->setObjectName("menu_view_reset");
    connect(reset, &QAction::triggered, this, [this] { handle([&] { menu_view_reset(*app_); }); });
    QAction* clear = view->addAction(QStringLiteral("Clear image"));
    clear->setObjectName("menu_view_clear");
    connect(clear, &QAction::triggered, this, [this] { handle([&] { menu_view_clear(*app_); }); });
    grid_ = item(view, "Grid", "menu_view_grid", menu_view_grid);
    // Its check mark is set from frame.grid_checked in sync, not left to the click.
    grid_->setCheckable(true);
    view->addSeparator();
    // Zoom about the centre of what the image window shows; Ctrl+wheel zooms about the pointer.
    QAction* zoom_in = view->addAction(QStringLiteral("Zoom in"));
    zoom_in->setObjectName("menu_view_zoom_in");
    zoom_in->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    connect(zoom_in, &QAction::triggered, this, [this] { zoom_view(kZoomStep); });
    QAction* zoom_out = view->addAction(QStringLiteral("Zoom out"));
    zoom_out->setObjectName("menu_view_zoom_out");
    zoom_out->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(zoom_out, &QAction::triggered, this, [this] { zoom_view(1 / kZoomStep); });
    QAction* fit = view->addAction(QStringLiteral("Fit"));
    fit->setObjectName("menu_view_fit");
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(fit, &QAction::triggered, this, [this] { zoom_view(0); });
    // A menu shortcut is taken before the picture's key handler sees the key.
    magnifier_ = item(view, "Magnifier", "menu_view_magnifier", menu_view_magnifier);
    magnifier_->setCheckable(true);
    magnifier_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    view->addSeparator();
    QAction* prefs = item(view, "Preference...", "menu_view_set", menu_view_preferences);
    // This connection runs after the one made by item, so menu_view_preferences has already
    // updated the model when the window is raised.
    connect(prefs, &QAction::triggered, this, [this] {
        // In front of the other windows, with the focus.
        prefs_sub()->raise();
        mdi_->setActiveSubWindow(prefs_sub());
    });

    // Calibration beside the axis tool's handles.
    QMenu* axes = menuBar()->addMenu(QStringLiteral("&Axes"));
    item(axes, "Axis points", "menu_axes_points", start_axis_points);
    axis_points_ = new AxisPointsOverlay(*app_, image_->picture(),
                                         [this](int key) { handle([&] { axis_point_value_key(*app_, key); }); });
    QAction* propose = axes->addAction(QStringLiteral("Propose axes"));
    propose->setObjectName("menu_axes_propose");
    propose_ = propose;
    connect(propose, &QAction::triggered, this, [this] { propose_axes(); });
    // Enabled only while a reading runs, so Escape reaches other handlers at other times.
    give_up_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    give_up_->setEnabled(false);
    connect(give_up_, &QShortcut::activated, this, [this] { give_up_reading(true); });
    proposal_marks_ = new ProposalMarks(*app_, image_->picture());
    // The proposal's window is made when the first proposal shows (sync).

    window_menu_ = menuBar()->addMenu(QStringLiteral("&Window"));
    // The list is rebuilt on each opening, numbering only the visible sub windows and checking the
    // active one.
    connect(window_menu_, &QMenu::aboutToShow, this, [this] {
        window_menu_->clear();
        QAction* tile = window_menu_->addAction(QStringLiteral("Tile"));
        tile->setObjectName("menu_window_tile");
        connect(tile, &QAction::triggered, this, [this] { handle([&] { arrange_windows(*app_); }); });
        window_menu_->addSeparator();
        int n = 1;
        for (QMdiSubWindow* sub : mdi_->subWindowList()) {
            if (!sub->isVisible()) continue;
            QAction* a = window_menu_->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
            a->setCheckable(true);
            a->setChecked(sub == mdi_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, sub] { mdi_->setActiveSubWindow(sub); });
        }
    });
    // Gives the menu an entry before its first opening.
    window_menu_->addAction(QStringLiteral("Tile"));  // replaced with the live list when opened

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Please help yourself at this time"))->setObjectName("menu_help_instruction");

    // Another command gives up a reading under way.
    for (QAction* top : menuBar()->actions())
        if (QMenu* menu = top->menu())
            connect(menu, &QMenu::triggered, this, [this](QAction* a) {
                // Any command from the menu bar other than Propose axes drops a reading under way
                // without telling the core.
                if (a != propose_) give_up_reading(false);
            });
}

void MainWindow::start(QSize frame_size) {
    // The frame's size must be in the model before start_program lays out the child windows.
    app_->frame.window.width = to_twips(frame_size.width());
    app_->frame.window.height = to_twips(frame_size.height());
    start_program(*app_);
    // Until this is set, eventFilter and resizeEvent leave the model alone.
    started_ = true;
    sync();
}

void MainWindow::focus_picture() {
    mdi_->setActiveSubWindow(image_sub_);
    image_->picture()->setFocus(Qt::OtherFocusReason);
}

void MainWindow::sync_window(QMdiSubWindow* sub, const Window& w, Shown<Window>& shown) {
    shown.sync(w, [&](const Window& now) {
        // placing_ is true while the geometry is applied, so the Move and Resize events this
        // raises are not written back by eventFilter.
        placing_ = true;
        sub->setGeometry(twips_rect(now.left, now.top, now.width, now.height));
        sub->setVisible(now.visible);
        placing_ = false;
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A child window moved or sized by the user: the model follows, so that "Tile" and the
    // picture's fit work from where the window really is.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !placing_ && started_) {
        // prefs_sub_ may still be null, which never equals a watched object.
        Window* w = watched == image_sub_ ? &app_->image_window.window
                    : watched == panel_sub_ ? &app_->panel.window
                    : watched == prefs_sub_ ? &app_->prefs_window.window
                                            : nullptr;
        if (w) {
            const QRect g = static_cast<QWidget*>(watched)->geometry();
            w->left = to_twips(g.x());
            w->top = to_twips(g.y());
            w->width = to_twips(g.width());
            w->height = to_twips(g.height());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

std::string MainWindow::pdf_program() const {
    // With no helper set, the program next to the executable is used.
    return (!pdf_ || pdf_->helper.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/kurvex-pdf-page")
                                   : pdf_->helper)
        .toStdString();
}

void MainWindow::sync() {
    // A new picture: the paths of the PDF page behind it, if any, for the Trace tool.
    const std::string picture = app_->image_window.picture.has_picture ? app_->state.image_file : std::string();
    // Loads the vector page only when the picture's path changes, including to no picture.
    if (picture != vector_page_of_) {
        vector_page_of_ = picture;
        load_vector_page(*app_, pdf_program());
    }
    sync_window(image_sub_, app_->image_window.window, shown_image_);
    sync_window(panel_sub_, app_->panel.window, shown_panel_);
    // The preferences window is not made just to be kept hidden.
    if (prefs_sub_ || app_->prefs_window.window.visible)
        sync_window(prefs_sub(), app_->prefs_window.window, shown_prefs_);
    if (grid_) grid_->setChecked(app_->frame.grid_checked);
    if (magnifier_) magnifier_->setChecked(app_->frame.magnifier_checked);
    image_->sync();
    if (axis_points_) axis_points_->sync();
    if (proposal_marks_) proposal_marks_->sync();
    // Made the first time the model shows a proposal, then kept and synced on every call.
    if (!proposal_window_ && app_->image_window.proposal.shown)
        proposal_window_ = new ProposalWindow(*app_, [this](std::function<void()> command) { handle(command); }, this);
    if (proposal_window_) proposal_window_->sync();
    panel_->sync();
    if (prefs_) prefs_->sync();
    update_edit_menu();
    sync_recent();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!started_) return;
    // A frame resize goes through handle and retiles the child windows to the new size.
    handle([&] {
        app_->frame.window.width = to_twips(width());
        app_->frame.window.height = to_twips(height());
        arrange_windows(*app_);
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the frame ends the program at once, once unsaved changes are saved or given up; the
    // close that follows Exit (the application's quit closes its windows) asks nothing more.
    bool go_on = true;
    handle([&] { go_on = close_main_window(*app_); });
    // The core may refuse, for example when unsaved changes are not given up; the frame then stays
    // open.
    if (!go_on) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the event loop once the close is accepted.
    QApplication::quit();
}

}  // namespace kurvex::qt
