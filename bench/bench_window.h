#pragma once
// The window the view benches and probes measure: its image window 1600 x 1000 pixels.
#include <QApplication>
#include <QElapsedTimer>
#include <sys/prctl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "qt/convert.h"
#include "qt/main_window.h"

namespace kurvex::bench {

// A field of /proc/self/status in KiB ("VmHWM:", the peak resident size; "VmRSS:", the resident
// size now), or -1 when it cannot be read.
inline long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// With --huge-pages=off among the arguments (taken out of them), the process gets no 2 MB pages
// whatever it asks for, so the same run of a bench can be compared with and without them.
inline void take_huge_pages_switch(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--huge-pages=off") == 0) {
            ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            std::fprintf(stderr, "huge pages off for this process\n");
            return;
        }
}

// The repaint an event caused, as the event loop would do it next.
inline void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QApplication::processEvents();
}

// The event loop runs for `ms` milliseconds.
inline void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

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
    app.image_window.window.width = qt::to_twips(1600);
    app.image_window.window.height = qt::to_twips(1000);
    w->sync();
    QApplication::processEvents();
    return w;
}

}  // namespace kurvex::bench
