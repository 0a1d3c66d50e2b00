// kurvex-pdf-page: the PDF library's work for "Load PDF page...", in a process of its own.
//
// The window starts it with a limit on its address space and kills it on Cancel or when it runs
// past its time, so no PDF, however made, can take the window's memory or hold its event loop.
// The PDF library's own abort callback cannot do that: it is asked only now and then between
// drawing operations, and bounds neither the memory they take (200 000 nested q keep 200 000
// graphics states) nor the time one of them runs (a form drawing itself 16 times nine deep).
// A process also takes every byte it held with it when it ends.
//
//   kurvex-pdf-page pages <pdf>                                    prints "pages <n>"
//   kurvex-pdf-page size <pdf> <page>                              prints "size <w> <h>" (points)
//   kurvex-pdf-page render <pdf> <page> <dpi> <max pixels> <png>   writes <png>, prints "rendered <w> <h>"
//   kurvex-pdf-page drawing <pdf> <page>                           prints the page's words and paths
//                                                                  (see pdf_drawing_dump.h), then "end"
//
// A failure prints "error <reason in words>" and exits with 2; running out of memory exits with 3.
#include <poppler-qt6.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "app/pdf_page.h"
#include "qt/pdf_drawing_dump.h"
#include "qt/png_writer.h"

namespace {

constexpr int kFailed = 2;
constexpr int kOutOfMemory = 3;

int fail(const std::string& reason) {
    std::cout << "error " << reason << std::endl;
    return kFailed;
}

std::unique_ptr<Poppler::Document> open_pdf(const QString& pdf, std::string& error) {
    // A pipe or a device would keep the library reading until the window's time runs out.
    struct stat st {};
    if (::stat(QFile::encodeName(pdf).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return nullptr;
    }
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    if (!doc) {
        error = QFile::exists(pdf) ? "it is no PDF, or a damaged one" : "it does not exist";
        return nullptr;
    }
    if (doc->isLocked()) {
        error = "it is protected by a password";
        return nullptr;
    }
    return doc;
}

// A whole number from 1 to `most`, or 0.
long long whole(const char* text, long long most) {
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    return end && *end == '\0' && n >= 1 && n <= most ? n : 0;
}

int run(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool pages = mode == "pages" && argc == 3;
    const bool size = mode == "size" && argc == 4;
    const bool render = mode == "render" && argc == 7;
    const bool drawing = mode == "drawing" && argc == 4;
    if (!pages && !size && !render && !drawing) {
        std::cerr << "usage: kurvex-pdf-page pages <pdf> | size <pdf> <page> | "
                     "render <pdf> <page> <dpi> <max pixels> <png> | drawing <pdf> <page>\n";
        return 64;
    }
    if (drawing) {
        // The library's own interface, without the toolkit's binding: the words and the paths as
        // the page draws them.
        struct stat st {};
        if (::stat(argv[2], &st) != 0) return fail("it does not exist");
        if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
        const long long page = whole(argv[3], 1 << 30);
        std::string error;
        if (page == 0) return fail("the page is not there");
        if (!kurvex::pdf::dump_page_drawing(argv[2], int(page), std::cout, error)) return fail(error);
        std::cout.flush();
        return 0;
    }
    // The library's complaints about a damaged file would only fill the window's pipe.
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    std::string error;
    const auto doc = open_pdf(QFile::decodeName(argv[2]), error);
    if (!doc) return fail(error);
    if (pages) {
        std::cout << "pages " << doc->numPages() << std::endl;
        return 0;
    }
    const long long page = whole(argv[3], doc->numPages());
    if (page == 0) return fail("the page is not there");
    const std::unique_ptr<Poppler::Page> p = doc->page(int(page - 1));
    if (!p) return fail("the page is damaged");
    const QSizeF points = p->pageSizeF();
    if (size) {
        std::printf("size %.17g %.17g\n", points.width(), points.height());
        return 0;
    }

    // The window checked the size before it asked; the file may have changed since.
    const int dpi = int(whole(argv[4], kurvex::kMaxPdfDpi));
    const long long max_pixels = whole(argv[5], 1LL << 40);
    const kurvex::PixelSize want = kurvex::pdf_page_pixels(points.width(), points.height(), dpi);
    if (dpi == 0 || max_pixels == 0 || want.width < 1 || want.height < 1 || want.width > kurvex::kPdfPageMaxSide ||
        want.height > kurvex::kPdfPageMaxSide || double(want.width) * double(want.height) > double(max_pixels))
        return fail("the page is too large at this resolution");
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    const QImage image = p->renderToImage(dpi, dpi);
    // A bitmap the library could not allocate comes back empty or as a speck, never as the page.
    if (image.isNull() || std::abs(image.width() - want.width) > 1 || std::abs(image.height() - want.height) > 1)
        return fail("the page is too large at this resolution, or damaged");
    QFile out(QFile::decodeName(argv[6]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail("the picture could not be written");
    if (!kurvex::qt::write_png_fast(image, out) || !out.flush()) return fail("the picture could not be encoded");
    out.close();
    std::cout << "rendered " << image.width() << ' ' << image.height() << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "error out of memory" << std::endl;
        return kOutOfMemory;
    }
}
