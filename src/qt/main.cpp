#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "qt/main_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kurvex"));
    kurvex::qt::MainWindow window;
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                          : QSize(1024, 768);
    window.resize(screen);
    window.start(screen);
    window.showMaximized();
    // The image window takes the focus once the frame is up (showing activates the last child).
    QTimer::singleShot(0, &window, [&window] { window.focus_picture(); });
    return QApplication::exec();
}
