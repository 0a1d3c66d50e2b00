#pragma once
// PDF pages through Poppler, and the dialogs of "Load PDF page...".
#include <QImage>
#include <QWidget>
#include <functional>

#include "files/pdf_page.h"

namespace kurvex::qt {

class PopplerPdfPort : public PdfPort {
public:
    explicit PopplerPdfPort(QWidget* dialog_parent) : parent_(dialog_parent) {}

    // When set, the tests answer the dialogs.
    std::function<std::optional<PdfPageChoice>(int pages)> intercept_page;
    std::function<ReplaceAnswer(const std::string& picture)> intercept_replace;

    std::optional<int> page_count(const std::string& pdf, std::string& error) override;
    std::optional<PdfPageChoice> ask_page(const std::string& pdf, int pages) override;
    ReplaceAnswer ask_replace(const std::string& picture) override;
    std::string render_png(const std::string& pdf, int page, int dpi, std::string& error) override;
    void written(const std::string& picture) override;

    // Receives the pixels of the page just written, with the file they went to.
    std::function<void(const QString& path, QImage image)> offer_picture;

private:
    QWidget* parent_;
    QImage last_page_;
};

}  // namespace kurvex::qt
