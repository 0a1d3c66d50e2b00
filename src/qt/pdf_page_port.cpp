#include "qt/pdf_page_port.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "qt/convert.h"
#include "qt/png_writer.h"

namespace kurvex::qt {

namespace {

std::unique_ptr<Poppler::Document> open_pdf(const std::string& pdf, std::string& error) {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(QString::fromStdString(pdf));
    if (!doc) {
        error = QFileInfo::exists(QString::fromStdString(pdf)) ? "it is no PDF, or a damaged one"
                                                               : "it does not exist";
        return nullptr;
    }
    if (doc->isLocked()) {
        error = "it is protected by a password";
        return nullptr;
    }
    return doc;
}

}  // namespace

std::optional<int> PopplerPdfPort::page_count(const std::string& pdf, std::string& error) {
    const auto doc = open_pdf(pdf, error);
    if (!doc) return std::nullopt;
    return doc->numPages();
}

std::optional<PdfPageChoice> PopplerPdfPort::ask_page(const std::string& pdf, int pages) {
    if (intercept_page) return intercept_page(pages);
    QDialog dialog(parent_);
    dialog.setWindowTitle(QString::fromUtf8(kPdfTitle));
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QFileInfo(QString::fromStdString(pdf)).fileName()));
    auto* page = new QSpinBox(&dialog);
    page->setRange(1, pages);
    page->setSuffix(QStringLiteral(" of %1").arg(pages));
    auto* dpi = new QSpinBox(&dialog);
    dpi->setRange(30, 1200);
    dpi->setValue(kDefaultPdfDpi);
    dpi->setSuffix(QStringLiteral(" dpi"));
    form->addRow(QStringLiteral("Page"), page);
    form->addRow(QStringLiteral("Resolution"), dpi);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return PdfPageChoice{page->value(), dpi->value()};
}

ReplaceAnswer PopplerPdfPort::ask_replace(const std::string& picture) {
    if (intercept_replace) return intercept_replace(picture);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kPdfTitle),
                    QStringLiteral("\"%1\" already exists.").arg(QString::fromStdString(picture)),
                    QMessageBox::NoButton, parent_);
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton* existing = box.addButton(QStringLiteral("Use existing"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(existing);
    box.exec();
    if (box.clickedButton() == replace) return ReplaceAnswer::Replace;
    if (box.clickedButton() == existing) return ReplaceAnswer::UseExisting;
    return ReplaceAnswer::Cancel;
}

std::string PopplerPdfPort::render_png(const std::string& pdf, int page, int dpi, std::string& error) {
    const auto doc = open_pdf(pdf, error);
    if (!doc) return {};
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> p = doc->page(page - 1);
    if (!p) {
        error = "the page is not there";
        return {};
    }
    QImage image = p->renderToImage(dpi, dpi);
    if (image.isNull()) {
        error = "the page is too large at this resolution, or damaged";
        return {};
    }
    const QByteArray png = encode_png_fast(image);
    if (png.isEmpty()) {
        error = "the picture could not be encoded";
        return {};
    }
    last_page_ = std::move(image);
    return png.toStdString();
}

void PopplerPdfPort::written(const std::string& picture) {
    if (offer_picture && !last_page_.isNull())
        offer_picture(QString::fromStdString(picture), std::move(last_page_));
    last_page_ = QImage();
}

}  // namespace kurvex::qt
