#pragma once
// The frame: the menus, the multiple-document area and its three child windows.
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <atomic>
#include <memory>

#include "app/table_export.h"
#include "qt/axis_points_overlay.h"
#include "qt/control_panel.h"
#include "qt/proposal_overlay.h"
#include "qt/image_window.h"
#include "qt/pdf_page_port.h"
#include "qt/prefs_window.h"
#include "qt/qt_platform.h"
#include "qt/sync.h"
#include "model/app.h"

namespace kurvex::qt {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // Runs the start-up sequence: the banner, then the windows. The frame gets the given size.
    void start(QSize frame_size);

    // The keyboard focus to the picture area of the image window, once the frame is shown.
    void focus_picture();

    // Shows what the last handler changed.
    void sync();

    // A picture, a project or a PDF named outside the file dialogs: on the command line or
    // dropped on the window.
    void open_file(const std::string& path);
    PopplerPdfPort& pdf_port() { return *pdf_; }

    App& app() { return *app_; }
    QtPlatform& platform() { return platform_; }
    ImageWindow* image_window() const { return image_; }
    ControlPanel* control_panel() const { return panel_; }
    QMdiSubWindow* image_sub() const { return image_sub_; }
    QMdiSubWindow* panel_sub() const { return panel_sub_; }
    QMdiSubWindow* prefs_sub();  // made when first asked for

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menus();
    void handle(const std::function<void()>& handler, Gesture gesture = Gesture::Single);
    void update_edit_menu();
    // factor 0: fit.
    void zoom_view(double factor);
    void zoom_about(double factor, float x, float y, QPoint in_view);
    void wire_picture();
    void sync_window(QMdiSubWindow* sub, const Window& w, Shown<Window>& shown);
    // Files in and numbers out (main_window_files.cpp).
    void add_open_items(QMenu* file);
    void add_export_items(QMenu* file);
    void build_edit_menu(QMenu* edit);
    void copy_table(TableChoice table);
    void paste_image();
    void sync_recent();

    QtPlatform platform_;
    std::unique_ptr<App> app_;
    QMdiArea* mdi_;
    ImageWindow* image_;
    ControlPanel* panel_;
    PrefsWindow* prefs_ = nullptr;
    QMdiSubWindow* image_sub_;
    QMdiSubWindow* panel_sub_;
    QMdiSubWindow* prefs_sub_ = nullptr;
    QMenu* window_menu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* grid_ = nullptr;
    QAction* magnifier_ = nullptr;
    AxisPointsOverlay* axis_points_ = nullptr;
    ProposalMarks* proposal_marks_ = nullptr;
    std::string vector_page_of_;  // the picture whose PDF page paths were last looked for
    // Propose axes reads the chart on a worker thread; the window keeps answering, and shows the
    // proposal when it comes, unless Esc or another command gave the reading up first.
    void propose_axes();
    void give_up_reading(bool say);
    int reading_ = 0;  // the reading under way (0: none); a reading's answer counts only while it is this one
    int readings_started_ = 0;
    std::shared_ptr<std::atomic<bool>> reading_stop_;
    QShortcut* give_up_ = nullptr;
    QAction* propose_ = nullptr;
    std::string pdf_program() const;
    ProposalWindow* proposal_window_ = nullptr;
    Shown<Window> shown_frame_, shown_image_, shown_panel_, shown_prefs_;
    bool started_ = false;
    bool placing_ = false;  // while the view itself moves a child window
    std::unique_ptr<PopplerPdfPort> pdf_;
    QMenu* recent_menu_ = nullptr;
    Shown<std::vector<std::string>> shown_recent_;
};

}  // namespace kurvex::qt
