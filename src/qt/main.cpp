#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <iostream>
#include <string>
#include <vector>

#include "qt/main_window.h"
#include "ui/command_line.h"
#include "ui/open_file.h"

namespace {

std::vector<std::string> arguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

}  // namespace

int main(int argc, char** argv) {
    // Help, version, a wrong command line and the export need no window, no toolkit and no
    // display. Only when the toolkit's own options are given does it read the line first.
    kurvex::CommandLine command;
    if (!kurvex::has_toolkit_options(arguments(argc, argv))) {
        command = kurvex::parse_command_line(arguments(argc, argv));
        if (const auto status = kurvex::run_without_window(command, std::cout, std::cerr)) return *status;
    }

    QApplication application(argc, argv);  // takes its own options out of argv
    QApplication::setApplicationName(QStringLiteral("Kurvex"));
    QApplication::setOrganizationName(QStringLiteral("Kurvex"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kurvex"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kurvex")));
    command = kurvex::parse_command_line(arguments(argc, argv));
    if (const auto status = kurvex::run_without_window(command, std::cout, std::cerr)) return *status;

    kurvex::qt::MainWindow window;
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                          : QSize(1024, 768);
    window.resize(screen);
    window.start(screen);
    // The file named on the command line opens after the banner, as if chosen in the File menu:
    // by its full path, so that a project saved elsewhere still finds the picture.
    if (!command.file.empty()) window.open_file(kurvex::full_path(command.file));
    window.showMaximized();
    // The image window takes the focus once the frame is up (showing activates the last child).
    // The frame asks for the keyboard itself: with no window manager (a bare X server, as under
    // Xvfb) nobody gives it back after the banner closes, and no key or menu shortcut (Ctrl+=,
    // Ctrl++, Ctrl+M) would arrive until the first click.
    QTimer::singleShot(0, &window, [&window] {
        window.activateWindow();
        window.focus_picture();
    });
    return QApplication::exec();
}
