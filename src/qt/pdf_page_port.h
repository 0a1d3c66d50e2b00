#pragma once
// PDF pages through Poppler, and the dialogs of "Load PDF page...". Poppler runs in the program
// kurvex-pdf-page (see pdf_page_helper.cpp), never in the window: each piece of its work is a
// process of its own, limited in memory and time, with a progress dialog and its Cancel.
#include <QString>
#include <QWidget>
#include <functional>

#include "app/pdf_page.h"

namespace kurvex::qt {

class PopplerPdfPort : public PdfPort {
public:
    explicit PopplerPdfPort(QWidget* dialog_parent) : parent_(dialog_parent) {}

    // When set, the tests answer the dialogs.
    std::function<std::optional<PdfPageChoice>(int pages)> intercept_page;
    std::function<ReplaceAnswer(const std::string& picture)> intercept_replace;
    std::function<bool(const std::string& question, int dpi)> intercept_dpi;

    // The program that does Poppler's work: kurvex-pdf-page beside the window program unless set.
    QString helper;

    PdfReply page_count(const std::string& pdf, const PdfLimits& limits) override;
    std::optional<PdfPageChoice> ask_page(const std::string& pdf, int pages) override;
    PdfReply page_size(const std::string& pdf, int page, const PdfLimits& limits) override;
    bool accept_dpi(const std::string& question, int dpi) override;
    ReplaceAnswer ask_replace(const std::string& picture) override;
    PdfReply render_png(const std::string& pdf, int page, int dpi, const PdfLimits& limits) override;

private:
    // Runs the helper with `arguments` within `limits` while the event loop goes on, with a
    // progress dialog saying `doing` once it takes a moment. The reply's outcome, with the
    // helper's line of answer in `answer` when it is Done.
    PdfReply run_helper(const QStringList& arguments, const PdfLimits& limits, const QString& doing,
                        QByteArray& answer);

    QWidget* parent_;
};

}  // namespace kurvex::qt
