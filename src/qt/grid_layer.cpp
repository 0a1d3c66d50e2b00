#include "qt/grid_layer.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "qt/convert.h"
#include "state/calibration_grid.h"

namespace kurvex::qt {

namespace {
// Beyond this many pieces under its old lines the layer is copied afresh from the picture.
constexpr std::size_t kMostPieces = 16384;

// The `from` part of `src` to `at` in `dst`, both 32 bits a pixel, `from` within `src` and the
// rectangle at `at` within `dst`.
void copy_rows(uchar* dst, qsizetype dst_line, QPoint at, const QImage& src, const QRect& from) {
    const qsizetype bytes = qsizetype(from.width()) * 4;
    const uchar* s = src.constBits() + from.y() * src.bytesPerLine() + qsizetype(from.x()) * 4;
    uchar* d = dst + at.y() * dst_line + qsizetype(at.x()) * 4;
    for (int y = 0; y < from.height(); ++y, s += src.bytesPerLine(), d += dst_line) std::memcpy(d, s, bytes);
}

void draw_grid_lines(QPainter& p, const GridDrawing& grid) {
    QPen pen(to_qcolor(kGridColor), 0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawLines(grid.lines.data(), int(grid.lines.size()));  // one call: the engine's set-up is paid once
}

// Rectangles that together hold every pixel the grid's lines and labels draw: each line cut into
// pieces at most `across_piece` pixels across its main direction, so that a slanting line is
// covered by a chain of small rectangles rather than by one across the picture.
std::vector<QRect> grid_cover(const GridDrawing& grid, double across_piece) {
    std::vector<QRect> out;
    for (const QLineF& l : grid.lines) {
        const double across = std::min(std::abs(l.dx()), std::abs(l.dy()));
        const int pieces = std::clamp(int(std::ceil(across / across_piece)), 1, 4096);
        for (int i = 0; i < pieces; ++i) {
            const QPointF a = l.pointAt(double(i) / pieces), b = l.pointAt(double(i + 1) / pieces);
            // Two pixels of margin: a one-pixel line's pixels lie within one of its true path.
            out.push_back(
                QRect(
                    QPoint(int(std::floor(std::min(a.x(), b.x()))), int(std::floor(std::min(a.y(), b.y())))),
                    QPoint(int(std::ceil(std::max(a.x(), b.x()))), int(std::ceil(std::max(a.y(), b.y())))))
                    .adjusted(-2, -2, 2, 2));
        }
    }
    for (const GridDrawing::Label& l : grid.labels) out.push_back(QRect(l.at, l.image.size()));
    return out;
}

}  // namespace

const QImage& GridLayer::image(const QImage& base, const GridDrawing& grid) {
    const bool same_base = !image_.isNull() && base_key_ == base.cacheKey() && image_.size() == base.size();
    if (same_base && drawn_ == grid) return image_;
    if (!same_base) {
        image_ = base.copy();  // same format, so that it is drawn over the box as the picture would be
        base_key_ = base.cacheKey();
    }
    std::vector<QRect> under;
    if (same_base) {
        under = grid_cover(drawn_, 4);
        // A grid slanting across the picture is covered by many pieces: copying it whole is faster.
        if (under.size() > kMostPieces) {
            image_ = base.copy();
            under.clear();
        }
    }
    // The picture's own pixels back under the old lines and labels, then the new ones over them.
    // Rows are copied directly where both are 32 bits a pixel: a painter's call costs more than
    // copying one of these strips.
    const bool rows = image_.depth() == 32 && base.depth() == 32;
    uchar* bits = image_.bits();  // detached once, not for every row
    const qsizetype line = image_.bytesPerLine();
    QPainter p(&image_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : under) {
        const QRect part = r & image_.rect();
        if (part.isEmpty()) continue;
        if (rows)
            copy_rows(bits, line, part.topLeft(), base, part);
        else
            p.drawImage(part.topLeft(), base, part);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    draw_grid_lines(p, grid);
    p.end();
    // Opaque labels over the lines; an opaque 32-bit pixel is the same in both of the picture's formats.
    for (const GridDrawing::Label& l : grid.labels) {
        const QRect part = QRect(l.at, l.image.size()) & image_.rect();
        if (part.isEmpty()) continue;
        if (rows && l.image.format() == QImage::Format_RGB32) {
            copy_rows(bits, line, part.topLeft(), l.image, part.translated(-l.at));
        } else {
            QPainter lp(&image_);
            lp.drawImage(l.at, l.image);
        }
    }
    drawn_ = grid;
    return image_;
}

void GridLayer::clear() {
    image_ = QImage();
    base_key_ = 0;
    drawn_ = {};
}

}  // namespace kurvex::qt
