/*
 * Covers files moving into and out of the window. Projects built in the window or shipped as a
 * sample are reopened, and each curve kind is saved from the menus and exported again by running
 * the program with no display; the two sets of files must match byte for byte. A damaged project
 * must fail headless with the reason on stderr. Dropping a picture, pasting from and copying to
 * the clipboard, and the Recent menu are checked. A PNG built with libpng beyond Qt's reader limit
 * must still paste and load.
 */
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <png.h>

#include "app/table_export.h"
#include "qt/convert.h"
#include "qt/window_fixture.h"
#include "state/transform.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"

namespace kurvex::qt {
namespace {

// A missing file yields a marker naming its path, and since every path differs, two missing files
// never compare equal.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// The program started as a user starts it from a shell, with no display at all.
int run_program(const QStringList& args, const QString& work_dir, QByteArray* err = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the child has no display and no forced Qt platform.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work_dir);
    p.start(QStringLiteral(KURVEX_PROGRAM), args);
    // A timeout of 20 seconds and an abnormal exit both give -1.
    if (!p.waitForFinished(20000)) return -1;
    if (err) *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class FilesTest : public WindowTest {
protected:
    // A project made in the window: axes calibrated, points and control points clicked, saved.
    QString make_project(const QString& name, int controls) {
        App& app = window->app();
        // Two axis value texts are changed before compute_transform so the saved project carries a
        // calibration other than the defaults.
        app.panel.axis_values[1].text = "7.25";
        app.panel.axis_values[3].text = "-3";
        compute_transform(app);
        choose_tool(app, AddPoint);
        for (int k = 0; k < 9; ++k)
            picture_press(app, 1, 0, 1500.f + 433.f * k, 3000.f + 97.f * (k % 4));
        choose_tool(app, AddControl);
        for (int i = 0; i < controls; ++i)
            picture_press(app, 1, 0, 1200.f + 300.f * i, 2500.f + 170.f * (i % 3));
        window->sync();
        const QString path = dir.filePath(name);
        // The menu command below takes this path instead of showing a file dialog.
        window->platform().intercept_file_dialog = [&](const FileDialogRequest&, bool) {
            return std::optional<std::string>(ss(path));
        };
        menu_item(window->menuBar(), "menu_file_savedig")->trigger();
        return path;
    }
};

TEST_F(FilesTest, TheHeadlessExportWritesTheWindowsFilesForEachCurve) {
    const QString sample = QStringLiteral(KURVEX_SOURCE_DIR "/examples/sample.dig");
    // One project is made here with a non-ASCII file name and nine control points; the other is
    // the shipped sample.
    const QString projects[] = {make_project(QStringLiteral("made here ü.dig"), 9), sample};
    for (const QString& project : projects) {
        window->platform().intercept_file_dialog = [&](const FileDialogRequest&, bool) {
            return std::optional<std::string>(ss(project));
        };
        menu_item(window->menuBar(), "menu_open_digitize")->trigger();
        auto* combo = window->control_panel()->findChild<QComboBox*>("Combo1");
        const char* kinds[] = {"cubic", "bspline", "tension"};
        for (int kind = 0; kind < 3; ++kind) {
            // The combo index and the kinds array follow the same order, so index 0 is checked
            // against the cubic export.
            emit combo->activated(kind);
            menu_item(window->menuBar(), "menu_save_digitize")->trigger();
            menu_item(window->menuBar(), "menu_save_spline")->trigger();
            QByteArray err;
            // The output names contain spaces and are relative, so they land in the test directory
            // beside the files the window wrote.
            ASSERT_EQ(run_program({"--export-digitize", "head d.txt", "--export-spline", "head s.txt",
                                   "--curve", kinds[kind], project},
                                  dir.path(), &err),
                      0)
                << err.toStdString();
            EXPECT_EQ(read_all(dir.filePath("head d.txt")), read_all(dir.filePath("digitize.txt")))
                << kinds[kind];
            EXPECT_EQ(read_all(dir.filePath("head s.txt")), read_all(dir.filePath("spline.txt")))
                << kinds[kind];
        }
    }
    // A damaged project: the window's reason on stderr, a failure status, nothing written.
    QFile bad(dir.filePath("bad.dig"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[dig file]\r\nbad.dig\r\n");
    bad.close();
    QByteArray err;
    EXPECT_EQ(run_program({"--export-spline", "bad s.txt", "bad.dig"}, dir.path(), &err), 1);
    EXPECT_TRUE(err.startsWith("kurvex: The project \"bad.dig\" cannot be opened: it ends after line 2"))
        << err.toStdString();
    // The failed export must not leave a partial file.
    EXPECT_FALSE(QFile::exists(dir.filePath("bad s.txt")));
}

TEST_F(FilesTest, DropPasteAndCopyBringFilesInAndNumbersOut) {
    App& app = window->app();
    // A picture dropped on the window loads as through the File menu.
    const QString chart = dir.filePath("dropped chart ü.png");
    QImage(320, 240, QImage::Format_RGB32).save(chart);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(chart)});
    // The enter event must be accepted for the drop to be taken.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(app.state.image_file, ss(chart));

    // Ctrl+V on the picture pastes the clipboard's picture as a new PNG in the working directory.
    QImage shot(200, 100, QImage::Format_RGB32);
    shot.fill(Qt::red);
    QApplication::clipboard()->setImage(shot);
    PictureArea* area = window->image_window()->picture();
    area->setFocus();
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    const QString pasted = QString::fromStdString(app.state.image_file);
    EXPECT_TRUE(QFileInfo(pasted).fileName().startsWith("pasted-")) << pasted.toStdString();
    // The test directory is compared through canonicalFilePath, so a path reached through symbolic
    // links still matches.
    EXPECT_EQ(QFileInfo(pasted).absolutePath(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_EQ(QImage(pasted).size(), QSize(200, 100));

    // Ctrl+C on the digitized-point table puts its rows on the clipboard.
    choose_tool(app, AddPoint);
    picture_press(app, 1, 0, 1000, 2000);
    picture_press(app, 1, 0, 1777, 2222);
    window->sync();
    QTableView* grid = window->control_panel()->grid1();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ss(QApplication::clipboard()->text()), table_clipboard_text(app, TableChoice::Digitized));
    // Three line breaks for two points pin the text's shape, which the equality above would not
    // catch if table_clipboard_text were itself wrong.
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 3);

    // Both files are on the Recent list, newest first, with their full paths as tooltips.
    QAction* recent = menu_item(window->menuBar(), "menu_file_recent");
    ASSERT_NE(recent, nullptr);
    const QList<QAction*> items = recent->menu()->actions();
    ASSERT_GE(items.size(), 2);
    // The pasted picture was loaded last, so it heads the list.
    EXPECT_EQ(items[0]->toolTip(), QFileInfo(pasted).absoluteFilePath());
    EXPECT_EQ(items[1]->toolTip(), QFileInfo(chart).absoluteFilePath());
}

// A PNG of 8200 x 8200 pixels, more than Qt's reader allows itself to allocate, of one colour.
QByteArray large_png() {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // libpng calls this for each chunk of output; the QByteArray given as the I/O pointer
            // collects it.
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, 8200, 8200, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Level 1 keeps writing 8200 rows quick.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<unsigned char> row(8200 * 3);
    // Every pixel of the single row gets the same colour, and the row is written 8200 times.
    for (std::size_t x = 0; x < row.size(); x += 3) row[x] = 40, row[x + 1] = 120, row[x + 2] = 200;
    for (int y = 0; y < 8200; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A clipboard picture too large for Qt's reader is still pasted: its PNG is written as it came
// and loaded, not reported as no picture.
TEST_F(FilesTest, ALargeClipboardPictureIsWrittenAsItCameAndLoaded) {
    App& app = window->app();
    const QByteArray png = large_png();
    // The clipboard takes ownership of the QMimeData passed to setMimeData.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QApplication::clipboard()->setMimeData(data);
    PictureArea* area = window->image_window()->picture();
    area->setFocus();
    // The count before pasting, so any error or notice from the paste shows as growth.
    const std::size_t said = messages.size();
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(messages.size(), said) << messages.back().text;
    const QString pasted = QString::fromStdString(app.state.image_file);
    ASSERT_TRUE(QFileInfo(pasted).fileName().startsWith("pasted-")) << pasted.toStdString();
    QFile file(pasted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the clipboard's PNG bytes unchanged.
    EXPECT_TRUE(file.readAll() == png);
    EXPECT_TRUE(app.image_window.picture.has_picture);
    // The width is stored in twips, so 8200 pixels are compared after to_twips.
    EXPECT_EQ(app.image_window.picture.own_width, to_twips(8200));
}

}  // namespace
}  // namespace kurvex::qt
