#include <QApplication>
#include <QScreen>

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
    return QApplication::exec();
}
