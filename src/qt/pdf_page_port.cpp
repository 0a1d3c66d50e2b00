/*
 * Does the PDF side of loading a page by running the kurvex-pdf-page helper as a child process and
 * reading its one-line answers, and asks the user for the page, the resolution and whether to
 * replace a file. run_helper does the process work for page_count, page_size and render_png: it
 * caps the child's address space, runs a local event loop with a deadline and a delayed Cancel
 * dialog, and maps the exit and output to a PdfReply. Each of the three ask methods defers to its
 * intercept function when one is set and otherwise shows a modal dialog.
 */
#include "qt/pdf_page_port.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cmath>

#include "qt/convert.h"

namespace kurvex::qt {

namespace {

// What is kept of the helper's output: its answer is one short line, and a damaged PDF can make
// the library write a line for every one of millions of operations.
constexpr qsizetype kOutputKept = 4096;

void keep_some(QByteArray& kept, const QByteArray& more) {
    // At most kOutputKept bytes are kept over all calls and the rest is dropped; with 4000 kept
    // and 500 more arriving, 96 are added.
    if (kept.size() < kOutputKept) kept += more.left(kOutputKept - kept.size());
}

// "error <reason>": the reason.
std::string reason(const QByteArray& answer) {
    const QByteArray line = answer.trimmed();
    // Anything not starting with "error " gives a general reason, so an exit with code 2 but no
    // readable line still has a message.
    return line.startsWith("error ") ? line.mid(6).toStdString() : std::string("the PDF library gave no answer");
}

QString file_name(const std::string& pdf) {
    return QFileInfo(QString::fromStdString(pdf)).fileName();
}

}  // namespace

PdfReply PopplerPdfPort::run_helper(const QStringList& arguments, const PdfLimits& limits, const QString& doing,
                                    QByteArray& answer) {
    PdfReply reply;
    // An empty helper path means the helper in the running program's own folder.
    const QString program =
        helper.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/kurvex-pdf-page") : helper;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard input is the null device, so the helper can never wait on input.
    process.setStandardInputFile(QProcess::nullDevice());
    // AddressSanitizer reserves terabytes of address space for its shadow at start-up, so a
    // renderer built with it cannot run under any cap on the address space: there the cap is left
    // to the time limit.
#if defined(__SANITIZE_ADDRESS__)
    const rlim_t memory = 0;
#else
    // A memory_bytes of 0 leaves the address space uncapped, since the modifier sets a limit only
    // above zero.
    const rlim_t memory = rlim_t(limits.memory_bytes);
#endif
    process.setChildProcessModifier([memory] {
        // Between fork and exec: system calls only.
        if (memory > 0) {
            // The soft and the hard limit are both set, so the helper cannot raise its own cap.
            const rlimit space{memory, memory};
            ::setrlimit(RLIMIT_AS, &space);
        }
        // Core dumps are off, so a helper ended by its cap or by a kill writes no core file.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // A window that ends (or is killed) takes its renderer with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });

    QByteArray err;
    QEventLoop loop;
    bool timed_out = false, cancelled = false;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop,
                     [&] { keep_some(answer, process.readAllStandardOutput()); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
                     [&] { keep_some(err, process.readAllStandardError()); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Of the errors, only FailedToStart ends the loop; a crash or a kill is followed by finished.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        // Time-out kills rather than asks the helper to stop; finished then ends the loop, and
        // timed_out decides the outcome.
        process.kill();
    });
    // Shown only when the work takes a moment; modal, so nothing else starts meanwhile, while the
    // window goes on painting.
    QProgressDialog progress(doing, QStringLiteral("Cancel"), 0, 0, parent_);
    progress.setWindowTitle(QString::fromUtf8(kPdfTitle));
    progress.setWindowModality(Qt::ApplicationModal);
    // With auto reset and auto close off, the dialog stays up until this method returns and
    // destroys it.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // The dialog's own delay starts only with a first progress value, which busy work never has.
    QTimer show_later;
    show_later.setSingleShot(true);
    QObject::connect(&show_later, &QTimer::timeout, &progress, &QProgressDialog::show);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        process.kill();
    });

    process.start();
    // waitForStarted blocks for up to five seconds; on failure the reply carries the program's
    // name and Qt's reason, and no deadline is started.
    if (!process.waitForStarted(5000)) {
        reply.error = "the renderer \"" + ss(program) + "\" cannot be started (" + ss(process.errorString()) + ")";
        return reply;
    }
    // Limits below 0.1 s are raised to 0.1 s; limits.seconds of 2.5 gives a 2500 ms deadline.
    deadline.start(int(std::lround(std::max(0.1, limits.seconds) * 1000)));
    // The dialog appears only if the helper is still running after 400 ms.
    show_later.start(400);
    // The loop runs only while the helper is still running, since the helper's end is what quits
    // it.
    if (process.state() != QProcess::NotRunning) loop.exec();
    deadline.stop();
    // Whatever is still in the pipes after the loop ends is read now, so the last answer line is
    // not lost.
    keep_some(answer, process.readAllStandardOutput());
    keep_some(err, process.readAllStandardError());

    // Cancel and time-out are tested first: both kill the helper, and its exit status then says
    // nothing about the PDF.
    if (cancelled) {
        reply.outcome = PdfOutcome::Cancelled;
    } else if (timed_out) {
        reply.outcome = PdfOutcome::TimedOut;
    } else if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        reply.outcome = PdfOutcome::Done;
    } else if ((process.exitStatus() == QProcess::NormalExit && process.exitCode() == 3) ||
               err.contains("Out of memory") || err.contains("bad_alloc")) {
        // Poppler ends the process when an allocation fails; the address-space limit makes that
        // the way a page too costly to draw ends.
        reply.outcome = PdfOutcome::OutOfMemory;
    } else if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 2) {
        // Exit code 2 is the helper's reported failure, and its "error" line gives the reason.
        reply.error = reason(answer);
    } else {
        // Any other end, such as a crash, gets a general message.
        reply.error = "the PDF library stopped on it (the file may be damaged)";
    }
    return reply;
}

PdfReply PopplerPdfPort::page_count(const std::string& pdf, const PdfLimits& limits) {
    QByteArray answer;
    PdfReply reply = run_helper({QStringLiteral("pages"), QString::fromStdString(pdf)}, limits,
                                QStringLiteral("Opening %1...").arg(file_name(pdf)), answer);
    if (reply.outcome != PdfOutcome::Done) return reply;
    const QList<QByteArray> words = answer.trimmed().split(' ');
    bool ok = false;
    // The answer must be exactly "pages <n>"; for anything else ok stays false, which turns the
    // Done reply into Failed.
    if (words.size() == 2 && words[0] == "pages") reply.pages = words[1].toInt(&ok);
    if (!ok) {
        reply.outcome = PdfOutcome::Failed;
        reply.error = "the PDF library gave no answer";
    }
    return reply;
}

PdfReply PopplerPdfPort::page_size(const std::string& pdf, int page, const PdfLimits& limits) {
    QByteArray answer;
    PdfReply reply = run_helper({QStringLiteral("size"), QString::fromStdString(pdf), QString::number(page)}, limits,
                                QStringLiteral("Opening page %1 of %2...").arg(page).arg(file_name(pdf)), answer);
    if (reply.outcome != PdfOutcome::Done) return reply;
    const QList<QByteArray> words = answer.trimmed().split(' ');
    bool ok_w = false, ok_h = false;
    // Both numbers must parse, and the answer must be exactly "size <w> <h>", or the reply is
    // Failed.
    if (words.size() == 3 && words[0] == "size") {
        reply.width = words[1].toDouble(&ok_w);
        reply.height = words[2].toDouble(&ok_h);
    }
    if (!ok_w || !ok_h) {
        reply.outcome = PdfOutcome::Failed;
        reply.error = "the PDF library gave no answer";
    }
    return reply;
}

PdfReply PopplerPdfPort::render_png(const std::string& pdf, int page, int dpi, const PdfLimits& limits) {
    // The temporary folder and the PNG in it are removed when dir leaves scope, after the bytes
    // have been copied into reply.png.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        PdfReply reply;
        reply.error = "no temporary folder can be made (" + ss(dir.errorString()) + ")";
        return reply;
    }
    const QString png = dir.filePath(QStringLiteral("page.png"));
    QByteArray answer;
    PdfReply reply = run_helper({QStringLiteral("render"), QString::fromStdString(pdf), QString::number(page),
                                 QString::number(dpi), QString::number(limits.max_pixels), png},
                                limits,
                                QStringLiteral("Rendering page %1 of %2 at %3 dpi...").arg(page).arg(file_name(pdf)).arg(dpi),
                                answer);
    if (reply.outcome != PdfOutcome::Done) return reply;
    // The helper wrote the whole file and closed it before it said so; the file is read back
    // within what a page of the budget can take as PNG (raw pixels, a filter byte a row, and
    // the format's own overhead).
    QFile file(png);
    // The bound is 5 bytes a pixel plus 1 MiB; max_pixels of 10 000 000 allows at most 51 048 576
    // bytes.
    const qint64 most = qint64(limits.max_pixels) * 5 + (1 << 20);
    if (!answer.trimmed().startsWith("rendered ") || !file.open(QIODevice::ReadOnly) || file.size() > most ||
        file.size() <= 0) {
        reply.outcome = PdfOutcome::Failed;
        reply.error = "the renderer gave no picture";
        return reply;
    }
    reply.png.resize(std::size_t(file.size()));
    // A short read clears png and fails, so no partial picture is handed on.
    if (file.read(reply.png.data(), file.size()) != file.size()) {
        reply.outcome = PdfOutcome::Failed;
        reply.error = "the rendered picture could not be read back";
        reply.png.clear();
    }
    return reply;
}

std::optional<PdfPageChoice> PopplerPdfPort::ask_page(const std::string& pdf, int pages) {
    // With intercept_page set, no dialog is shown; the intercept answers instead.
    if (intercept_page) return intercept_page(pages);
    QDialog dialog(parent_);
    dialog.setWindowTitle(QString::fromUtf8(kPdfTitle));
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QFileInfo(QString::fromStdString(pdf)).fileName()));
    auto* page = new QSpinBox(&dialog);
    // The range follows the page count given, so only existing pages can be chosen.
    page->setRange(1, pages);
    page->setSuffix(QStringLiteral(" of %1").arg(pages));
    auto* dpi = new QSpinBox(&dialog);
    dpi->setRange(kMinPdfDpi, kMaxPdfDpi);
    dpi->setValue(kDefaultPdfDpi);
    dpi->setSuffix(QStringLiteral(" dpi"));
    form->addRow(QStringLiteral("Page"), page);
    form->addRow(QStringLiteral("Resolution"), dpi);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel or closing the dialog gives no choice.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return PdfPageChoice{page->value(), dpi->value()};
}

bool PopplerPdfPort::accept_dpi(const std::string& question, int dpi) {
    if (intercept_dpi) return intercept_dpi(question, dpi);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kPdfTitle), QString::fromStdString(question),
                    QMessageBox::NoButton, parent_);
    // The accept button names the offered dpi; Cancel and any other way of closing count as
    // refusal.
    QPushButton* lower = box.addButton(QStringLiteral("Load at %1 dpi").arg(dpi), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(lower);
    box.exec();
    return box.clickedButton() == lower;
}

ReplaceAnswer PopplerPdfPort::ask_replace(const std::string& picture) {
    if (intercept_replace) return intercept_replace(picture);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kPdfTitle),
                    QStringLiteral("\"%1\" already exists.").arg(QString::fromStdString(picture)),
                    QMessageBox::NoButton, parent_);
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton* existing = box.addButton(QStringLiteral("Use existing"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    // Use existing is the default, so Enter does not overwrite the file.
    box.setDefaultButton(existing);
    box.exec();
    if (box.clickedButton() == replace) return ReplaceAnswer::Replace;
    if (box.clickedButton() == existing) return ReplaceAnswer::UseExisting;
    // Cancel, and any other way of closing the box.
    return ReplaceAnswer::Cancel;
}

}  // namespace kurvex::qt
