#pragma once
// The window the view benches measure: its image window 1600 x 1000 pixels.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "qt/convert.h"
#include "qt/main_window.h"

namespace kurvex::bench {

// Messages go to stderr when asked for, else nowhere: a bench never waits on a message box.
inline std::unique_ptr<qt::MainWindow> make_bench_window(bool print_messages) {
    auto w = std::make_unique<qt::MainWindow>();
    if (print_messages)
        w->platform().intercept_message = [](const std::string& text, const std::string&) {
            std::fprintf(stderr, "message: %s\n", text.c_str());
        };
    else
        w->platform().intercept_message = [](const std::string&, const std::string&) {};
    w->resize(1900, 1250);
    w->start(QSize(1900, 1250));
    w->show();
    App& app = w->app();
    app.form1.window.width = qt::to_twips(1600);
    app.form1.window.height = qt::to_twips(1000);
    w->sync();
    QApplication::processEvents();
    return w;
}

}  // namespace kurvex::bench
