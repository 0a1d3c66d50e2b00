// The frame's commands that bring files in and take numbers out: File > "Load PDF page...",
// "Recent", "Export CSV...", "Export all series (CSV)...", the Edit menu, drops on the window and
// the file named at start.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <new>

#include "app/new_file.h"
#include "app/pdf_page.h"
#include "app/series_commands.h"
#include "app/table_export.h"
#include "qt/convert.h"
#include "qt/main_window.h"
#include "qt/png_writer.h"
#include "app/open_file.h"

namespace kurvex::qt {

namespace {

constexpr const char* kRecentKey = "recent";

// The one local file a drag carries, or nothing.
std::optional<std::string> dragged_file(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) return std::nullopt;
    return ss(url.toLocalFile());
}

}  // namespace

// PDFs go to the page loader with the PDF port, which asks for a page and renders it; every other
// path goes to the application's own open_file. Both go through handle, as the menu commands do.
void MainWindow::open_file(const std::string& path) {
    if (is_pdf_path(path)) {
        handle([&] { load_pdf_page(*app_, *pdf_, path); });
        return;
    }
    handle([&] { kurvex::open_file(*app_, path); });
}

void MainWindow::add_open_items(QMenu* file) {
    QAction* pdf = file->addAction(QStringLiteral("Load PDF page..."));
    pdf->setObjectName("menu_file_loadpdf");
    // The menu command names no file, so load_pdf_page gets only the app and the port.
    connect(pdf, &QAction::triggered, this, [this] { handle([&] { load_pdf_page(*app_, *pdf_); }); });

    recent_menu_ = file->addMenu(QStringLiteral("Recent"));
    recent_menu_->menuAction()->setObjectName("menu_file_recent");
    recent_menu_->setToolTipsVisible(true);
    // The list is kept with the user's settings, not in the preferences file.
    const QStringList saved = QSettings().value(kRecentKey).toStringList();
    // Saved paths are appended to whatever the frame already lists, and only while the list is
    // below kRecentLimit; a list already at the limit takes none of them.
    for (const QString& path : saved)
        if (app_->frame.recent_files.size() < kRecentLimit)
            app_->frame.recent_files.push_back(ss(path));
    // Builds the menu once now from the loaded list.
    sync_recent();

    // A picture, a project or a PDF dropped on the window opens as through the File menu.
    setAcceptDrops(true);
}

void MainWindow::sync_recent() {
    // The lambda gets the list from shown_recent_; it stores the list in the settings and rebuilds
    // the submenu from it.
    shown_recent_.sync(app_->frame.recent_files, [this](const std::vector<std::string>& list) {
        QStringList paths;
        for (const std::string& p : list) paths << qs(p);
        // The settings are written only when they differ from what is stored, so rebuilding with
        // an unchanged list writes nothing.
        if (QSettings().value(kRecentKey).toStringList() != paths) QSettings().setValue(kRecentKey, paths);
        recent_menu_->clear();
        // Entries are numbered from 1 with an & before the number, which makes the digit the
        // entry's keyboard accelerator; for example "/data/a.png" as the first entry shows as "1
        // a.png".
        int n = 1;
        for (const QString& path : paths) {
            QAction* a =
                recent_menu_->addAction(QStringLiteral("&%1 %2").arg(n++).arg(QFileInfo(path).fileName()));
            a->setToolTip(path);
            a->setStatusTip(path);
            // The path is captured as its own std::string, so the action still opens it after the
            // loop's QString is gone.
            connect(a, &QAction::triggered, this,
                    [this, p = ss(path)] { handle([&] { open_recent(*app_, p); }); });
        }
        // An empty list gets one disabled placeholder, so the submenu never opens with nothing in
        // it.
        if (paths.isEmpty()) recent_menu_->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
    });
}

void MainWindow::add_export_items(QMenu* file) {
    QAction* csv = file->addAction(QStringLiteral("Export CSV..."));
    csv->setObjectName("menu_file_export_csv");
    connect(csv, &QAction::triggered, this, [this] { handle([&] { menu_file_export_csv(*app_); }); });
    QAction* all = file->addAction(QStringLiteral("Export all series (CSV)..."));
    all->setObjectName("menu_file_export_all_series");
    connect(all, &QAction::triggered, this, [this] { handle([&] { menu_export_all_series(*app_); }); });
    QAction* files = file->addAction(QStringLiteral("Export series as text files..."));
    files->setObjectName("menu_file_export_series_files");
    connect(files, &QAction::triggered, this, [this] { handle([&] { menu_export_series_files(*app_); }); });
}

void MainWindow::build_edit_menu(QMenu* edit) {
    edit->setObjectName("menu_edit");

    QAction* paste = edit->addAction(QStringLiteral("Paste image"));
    paste->setObjectName("menu_edit_paste_image");
    // Ctrl+V pastes a picture only while the picture has the focus; the text boxes keep theirs.
    paste->setShortcut(QKeySequence::Paste);
    // WidgetShortcut fires the shortcut only while the widget holding the action has the focus,
    // and the next line makes that widget the picture, so Ctrl+V in a text box still pastes text
    // there.
    paste->setShortcutContext(Qt::WidgetShortcut);
    image_->picture()->addAction(paste);
    connect(paste, &QAction::triggered, this, [this] { paste_image(); });

    QAction* copy = edit->addAction(QStringLiteral("Copy table"));
    copy->setObjectName("menu_edit_copy_table");
    // The table copied is whichever one shown_table reports for the app's state when the command
    // runs.
    connect(copy, &QAction::triggered, this, [this] { copy_table(shown_table(*app_)); });
    QAction* copy_all = edit->addAction(QStringLiteral("Copy all series"));
    copy_all->setObjectName("menu_edit_copy_all_series");
    connect(copy_all, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(qs(all_series_clipboard_text(*app_))); });
    QAction* paste_points_action = edit->addAction(QStringLiteral("Paste points"));
    paste_points_action->setObjectName("menu_edit_paste_points");
    paste_points_action->setToolTip(QStringLiteral("Add the rows of a copied table to the current series"));
    connect(paste_points_action, &QAction::triggered, this, [this] {
        // The clipboard text is read before handle runs, so the handler works on the text as it
        // was at the moment of the command.
        const std::string text = ss(QApplication::clipboard()->text());
        handle([&] { paste_points(*app_, text); });
    });
    // Ctrl+C on a table copies that table.
    const std::pair<QTableView*, TableChoice> tables[] = {{panel_->grid1(), TableChoice::Digitized},
                                                          {panel_->grid2(), TableChoice::Controls}};
    // Each grid gets its own action, parented to the view, with a widget-scoped Ctrl+C, so the
    // copy follows the grid that has the focus: grid1 copies the digitized table and grid2 the
    // controls.
    for (auto [view, choice] : tables) {
        auto* a = new QAction(view);
        a->setShortcut(QKeySequence::Copy);
        a->setShortcutContext(Qt::WidgetShortcut);
        view->addAction(a);
        connect(a, &QAction::triggered, this, [this, choice] { copy_table(choice); });
    }
}

void MainWindow::copy_table(TableChoice table) {
    QApplication::clipboard()->setText(qs(table_clipboard_text(*app_, table)));
}

void MainWindow::paste_image() {
    // A picture offered as PNG is written as it comes: Qt would decode it first, and refuses
    // pictures past its allocation limit (some 64 megapixels), which then read as no picture.
    QByteArray png;
    const QMimeData* offered = QApplication::clipboard()->mimeData();
    if (offered && offered->hasFormat(QStringLiteral("image/png"))) {
        png = offered->data(QStringLiteral("image/png"));
        // Data that does not start with the 8-byte PNG signature is dropped, and the clipboard's
        // decoded image is encoded instead.
        if (!png.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) png.clear();
    }
    if (png.isEmpty()) {
        try {
            // Here Qt decodes whatever picture the clipboard offers; an allocation that fails is
            // caught below, and the paste ends with a message.
            png = encode_png_fast(QApplication::clipboard()->image());
        } catch (const std::bad_alloc&) {
            platform_.message_box("There is not enough memory to paste the clipboard's picture; nothing was changed.",
                                  "Paste image");
            return;
        }
    }
    // The local time of the paste, split into fields, goes to paste_image with the bytes.
    const QDateTime now = QDateTime::currentDateTime();
    const DateTime when{now.date().year(), now.date().month(),  now.date().day(),
                        now.time().hour(), now.time().minute(), now.time().second()};
    handle([&] {
        // The string_view borrows png's bytes without copying them; png stays alive until this
        // method returns.
        kurvex::paste_image(*app_, std::string_view(png.constData(), std::size_t(png.size())), when);
    });
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting here is what lets the drop arrive; a drag of anything but one local file shows as
    // refused.
    if (dragged_file(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const auto path = dragged_file(event->mimeData());
    if (!path) return;
    event->acceptProposedAction();
    open_file(*path);
}

}  // namespace kurvex::qt
