/*
 * Writes one page of a PDF as text lines through Poppler's core classes: a "page" line with the
 * shown size and rotation, a "word" line for each text word with its box, rotation and escaped
 * text, then a "path" line for each stroke or fill followed by one "sub" line for each subpath, an
 * optional "truncated" and a final "end". The page is displayed twice, once into a text output
 * device for the words and once into PathDump for the paths, both at 72 dpi.
 */
#include "qt/pdf_drawing_dump.h"

#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace kurvex::pdf {

namespace {

// The most path points printed: far more than any chart draws, and a bound on what a page made
// to flood its reader can send.
constexpr long kMostPoints = 2'000'000;

// 17 significant digits keep a double exact when it is read back; NaN and infinity are written as
// 0, so every field stays a plain number.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(v) ? v : 0.0);
    return buf;
}

// A word's text with blanks, line ends and '%' written as %XX, so that it stays one field.
std::string field(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        // Control bytes, space, '%' and DEL become %XX, while bytes above 0x7f pass unchanged, so
        // UTF-8 text stays as it is; "a b%" becomes "a%20b%25".
        if (c <= 0x20 || c == '%' || c == 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    // An empty word is written as %00, so the line still has its text field.
    return out.empty() ? "%00" : out;
}

class PathDump : public OutputDev {
public:
    explicit PathDump(std::ostream& out) : out_(out) {}
    // Device coordinates grow downwards from the top of the page, as in the rendered picture.
    bool upsideDown() override { return true; }
    // Glyphs are not handed to this device as characters, and Type 3 glyph procedures are not run
    // through it.
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    void stroke(GfxState* state) override { path(state, "stroke"); }
    void fill(GfxState* state) override { path(state, "fill"); }
    // Even-odd fills are written as plain fills; the fill rule is not kept.
    void eoFill(GfxState* state) override { path(state, "fill"); }
    bool truncated() const { return points_ > kMostPoints; }

private:
    void path(GfxState* state, const char* kind) {
        if (points_ > kMostPoints) return;
        const GfxPath* p = state->getPath();
        if (!p || p->getNumSubpaths() == 0) return;
        GfxRGB rgb;
        // Only "stroke" starts with 's', so strokes take the stroke colour and both kinds of fill
        // take the fill colour.
        if (kind[0] == 's')
            state->getStrokeRGB(&rgb);
        else
            state->getFillRGB(&rgb);
        char colour[8];
        std::snprintf(colour, sizeof colour, "%02x%02x%02x", colToByte(rgb.r), colToByte(rgb.g), colToByte(rgb.b));
        double cx0, cy0, cx1, cy1;
        state->getClipBBox(&cx0, &cy0, &cx1, &cy1);
        out_ << "path " << kind << ' ' << colour << ' ' << num(state->getTransformedLineWidth()) << ' ' << num(cx0)
             << ' ' << num(cy0) << ' ' << num(cx1) << ' ' << num(cy1) << '\n';
        for (int i = 0; i < p->getNumSubpaths(); ++i) {
            const GfxSubpath* s = p->getSubpath(i);
            bool curved = false;
            std::string line;
            for (int j = 0; j < s->getNumPoints(); ++j) {
                // Curve points are Bézier control points: they are skipped and the subpath is
                // marked curved, so only the on-curve points are printed.
                if (s->getCurve(j)) {
                    curved = true;
                    continue;
                }
                double x, y;
                // Each point goes through the current transform into device space, the same space
                // as the word boxes.
                state->transform(s->getX(j), s->getY(j), &x, &y);
                line += ' ' + num(x) + ' ' + num(y);
                ++points_;
            }
            out_ << "sub " << (s->isClosed() ? 1 : 0) << ' ' << (curved ? 1 : 0) << line << '\n';
            // The cap is checked after each subpath, so one subpath can take the count past it
            // before the dump stops; truncated() then reports it.
            if (points_ > kMostPoints) return;
        }
    }
    std::ostream& out_;
    long points_ = 0;
};

}  // namespace

bool dump_page_drawing(const std::string& pdf, int page, std::ostream& out, std::string& error) {
    // The global parameters are made once per process, and the library's error messages are turned
    // off.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    PDFDoc doc(std::make_unique<GooString>(pdf));
    if (!doc.isOk()) {
        // A document that fails to open is told apart only as encrypted or as otherwise
        // unreadable.
        error = doc.getErrorCode() == errEncrypted ? "it is protected by a password" : "it is no PDF, or a damaged one";
        return false;
    }
    if (page < 1 || page > doc.getNumPages()) {
        error = "the page is not there";
        return false;
    }
    // At 72 dpi one unit is one point of the page as it is shown: turned as the page says, from
    // its top left corner, as the rendered picture is.
    const int rotate = doc.getPageRotate(page);
    const bool sideways = rotate == 90 || rotate == 270;
    // At 90 or 270 degrees width and height swap, so the page line describes the page as shown; a
    // 612 by 792 crop box turned 90 gives "page 792 612 90".
    const double w = sideways ? doc.getPageCropHeight(page) : doc.getPageCropWidth(page);
    const double h = sideways ? doc.getPageCropWidth(page) : doc.getPageCropHeight(page);
    out << "page " << num(w) << ' ' << num(h) << ' ' << rotate << '\n';

    TextOutputDev text(nullptr, false, 0, false, false);
    if (!text.isOk()) {
        error = "its text cannot be read";
        return false;
    }
    // Rotate 0 adds nothing to the page's own turn, and cropping is on, so word boxes are in
    // points of the shown page.
    doc.displayPage(&text, page, 72, 72, 0, false, true, false);
    const std::unique_ptr<TextWordList> words = text.makeWordList();
    for (int i = 0; words && i < words->getLength(); ++i) {
        const TextWord* word = words->get(i);
        double x0, y0, x1, y1;
        word->getBBox(&x0, &y0, &x1, &y1);
        // The word's text is a new string, freed here by the unique_ptr.
        const std::unique_ptr<GooString> s(word->getText());
        out << "word " << num(x0) << ' ' << num(y0) << ' ' << num(x1) << ' ' << num(y1) << ' ' << word->getRotation()
            << ' ' << field(s ? s->toStr() : std::string()) << '\n';
    }

    PathDump paths(out);
    doc.displayPage(&paths, page, 72, 72, 0, false, true, false);
    if (paths.truncated()) out << "truncated\n";
    out << "end\n";
    return true;
}

}  // namespace kurvex::pdf
