// File > Exit through the real window: one question, the goodbye, and the end.
#include <QTimer>

#include "qt/window_fixture.h"
#include "app/main_window.h"

namespace kurvex::qt {
namespace {

using ExitTest = WindowTest;

// The application's quit closes the window after the goodbye; that close must not ask again,
// or a Cancel there would leave the program running after it said goodbye.
TEST_F(ExitTest, ExitAsksOnceSaysGoodbyeAndEnds) {
    App& app = window->app();
    app.history.record(app, take_snapshot(app), "Edit");  // unsaved work
    ASSERT_TRUE(app.history.modified());
    QAction* exit = menu_item(window->menuBar(), QStringLiteral("Menu_file_exit"));
    ASSERT_NE(exit, nullptr);
    QTimer::singleShot(0, exit, &QAction::trigger);
    QTimer watchdog;  // a close that is refused would leave the loop running
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(save_questions.size(), 1u);
    int goodbyes = 0;
    for (const Message& m : messages) goodbyes += m.title == "Exit" && m.text == kExitText;
    EXPECT_EQ(goodbyes, 1);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace kurvex::qt
