#pragma once
// The frame: the menus, the multiple-document area and its three child windows.
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "qt/control_panel.h"
#include "qt/image_window.h"
#include "qt/prefs_window.h"
#include "qt/qt_platform.h"
#include "qt/sync.h"
#include "ui/app.h"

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

    App& app() { return *app_; }
    QtPlatform& platform() { return platform_; }
    ImageWindow* image_window() const { return image_; }
    ControlPanel* control_panel() const { return panel_; }
    QMdiSubWindow* image_sub() const { return image_sub_; }
    QMdiSubWindow* panel_sub() const { return panel_sub_; }
    QMdiSubWindow* prefs_sub() const { return prefs_sub_; }
    QMdiArea* mdi() const { return mdi_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menus();
    void handle(const std::function<void()>& handler, Gesture gesture = Gesture::Single);
    void update_edit_menu();
    void wire_picture();
    void sync_window(QMdiSubWindow* sub, const Window& w, Shown<Window>& shown);

    QtPlatform platform_;
    std::unique_ptr<App> app_;
    QMdiArea* mdi_;
    ImageWindow* image_;
    ControlPanel* panel_;
    PrefsWindow* prefs_;
    QMdiSubWindow* image_sub_;
    QMdiSubWindow* panel_sub_;
    QMdiSubWindow* prefs_sub_;
    QMenu* window_menu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* grid_ = nullptr;
    Shown<Window> shown_frame_, shown_image_, shown_panel_, shown_prefs_;
    bool started_ = false;
    bool placing_ = false;  // while the view itself moves a child window
};

}  // namespace kurvex::qt
