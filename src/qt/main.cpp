#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QtGlobal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "qt/main_window.h"
#include "app/command_line.h"
#include "app/open_file.h"

namespace {

std::vector<std::string> arguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

// The toolkit ends the program with an abort when its platform cannot start (no display, a display
// that does not answer). While the application is made, that is told in one line and the program
// ends with status 1 instead; warnings of the same moment wait, and are told only when it starts.
std::vector<std::pair<QtMsgType, QString>> starting_messages;
QtMessageHandler earlier_handler = nullptr;

void while_starting(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        starting_messages.emplace_back(type, message);
        return;
    }
    // The warning just before the fatal message says what went wrong ("could not connect to
    // display :9"); the fatal one only that no platform started.
    QString why = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (auto it = starting_messages.rbegin(); it != starting_messages.rend(); ++it) {
        if (it->first == QtWarningMsg || it->first == QtCriticalMsg) {
            why = it->second.section(QLatin1Char('\n'), 0, 0).trimmed();
            break;
        }
    }
    std::cerr << "kurvex: the window cannot start: " << why.toStdString() << std::endl;
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // Help, version, a wrong command line and the export need no window, no toolkit and no
    // display: the toolkit's own options are set aside and the rest is read first.
    kurvex::CommandLine command = kurvex::parse_without_toolkit_options(arguments(argc, argv));
    if (const auto status = kurvex::run_without_window(command, std::cout, std::cerr)) return *status;
    const auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    if (const auto why = kurvex::missing_display(
            arguments(argc, argv), {env("QT_QPA_PLATFORM"), env("DISPLAY"), env("WAYLAND_DISPLAY")})) {
        std::cerr << "kurvex: " << *why << "\n";
        return 1;
    }

    earlier_handler = qInstallMessageHandler(while_starting);
    QApplication application(argc, argv);  // takes its own options out of argv
    qInstallMessageHandler(earlier_handler);
    for (const auto& [type, message] : starting_messages) {
        if (type == QtDebugMsg || type == QtInfoMsg)
            qDebug().noquote() << message;
        else
            qWarning().noquote() << message;
    }
    starting_messages.clear();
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
    window.showMaximized();
    // The file named on the command line opens after the banner, as if chosen in the File menu:
    // by its full path, so that a project saved elsewhere still finds the picture. It opens once
    // the frame is laid out, so that a picture is fitted to the room the image window really has.
    QApplication::processEvents();
    if (!command.file.empty()) window.open_file(kurvex::full_path(command.file));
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
