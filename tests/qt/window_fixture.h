#pragma once
// Starts the real window offscreen, in a temporary working directory, with message boxes and
// dialogs answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "qt/main_window.h"

namespace kurvex::qt {

// A menu item of the frame by its name.
inline QAction* menu_item(QMenuBar* bar, const QString& name) {
    for (QAction* top : bar->actions())
        for (QAction* a : top->menu()->actions())
            if (a->objectName() == name) return a;
    return nullptr;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        window = std::make_unique<MainWindow>();
        window->platform().intercept_message = [this](const std::string& text, const std::string& title) {
            messages.push_back({text, title});
        };
        // Unsaved changes are given up unless a test answers otherwise.
        window->platform().intercept_save_question = [this](const std::string& text) {
            save_questions.push_back(text);
            return SaveAnswer::Discard;
        };
        window->resize(1200, 850);
        window->start(QSize(1200, 850));
        window->show();
        window->focus_picture();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(old);
    }

    struct Message {
        std::string text, title;
    };
    QTemporaryDir dir;
    QString old;
    std::unique_ptr<MainWindow> window;
    std::vector<Message> messages;
    std::vector<std::string> save_questions;
};

}  // namespace kurvex::qt
