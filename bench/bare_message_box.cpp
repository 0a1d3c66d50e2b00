// The floor for the program's start-up: a bare Qt Widgets program that shows one message box and
// nothing else, linked the same way. bench/startup.sh starts it beside kurvex and compares the
// time to the box and the idle peak memory, run by run.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("Floor"), QStringLiteral("A bare message box"));
    return 0;
}
