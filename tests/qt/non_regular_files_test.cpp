// Names that are not regular files reach the window by the command line and by drops; they are
// refused at once, and the window goes on answering.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>

#include "qt/window_fixture.h"

namespace kurvex::qt {
namespace {

TEST_F(WindowTest, APipeNamedAsAPdfOrAProjectIsRefusedAtOnce) {
    for (const char* name : {"x.pdf", "x.dig"}) {
        SCOPED_TRACE(name);
        const QString fifo = dir.filePath(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        messages.clear();
        QElapsedTimer t;
        t.start();
        window->open_file(fifo.toStdString());  // as `kurvex x.pdf` and a drop reach it
        EXPECT_LT(t.elapsed(), 5000);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find("it is a pipe (FIFO), not a regular file"), std::string::npos)
            << messages[0].text;
    }
}

}  // namespace
}  // namespace kurvex::qt
