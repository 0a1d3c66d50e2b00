#include "qt/grid_layer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "qt/convert.h"
#include "state/calibration_grid.h"

namespace kurvex::qt {

namespace {

// The `from` part of `src` to `at` in `dst`, both 32 bits a pixel, `from` within `src` and the
// rectangle at `at` within `dst`.
void copy_rows(QImage& dst, QPoint at, const QImage& src, const QRect& from) {
    const qsizetype bytes = qsizetype(from.width()) * 4;
    const uchar* s = src.constBits() + from.y() * src.bytesPerLine() + qsizetype(from.x()) * 4;
    uchar* d = dst.bits() + at.y() * dst.bytesPerLine() + qsizetype(at.x()) * 4;
    for (int y = 0; y < from.height(); ++y, s += src.bytesPerLine(), d += dst.bytesPerLine())
        std::memcpy(d, s, bytes);
}

// The pixels of a one-pixel line within a `width` x `height` picture of `stride` pixels a row, as
// offsets from its first pixel: one for each step along the line's main direction.
void line_pixels(const QLineF& l, int width, int height, qsizetype stride, std::vector<qsizetype>& out) {
    const double steps = std::ceil(std::max(std::abs(l.dx()), std::abs(l.dy())));
    if (!std::isfinite(steps) || steps > 1e6) return;
    const int n = int(steps);
    for (int k = 0; k <= n; ++k) {
        const double t = n == 0 ? 0 : double(k) / n;
        const int x = int(std::floor(l.x1() + t * l.dx())), y = int(std::floor(l.y1() + t * l.dy()));
        if (x >= 0 && y >= 0 && x < width && y < height) out.push_back(qsizetype(y) * stride + x);
    }
}

}  // namespace

const QImage& GridLayer::image(const QImage& base, const GridDrawing& grid) {
    const bool same_base = !image_.isNull() && base_key_ == base.cacheKey() && image_.size() == base.size();
    if (same_base && drawn_ == grid) return image_;
    // Pictures come decoded in 32 bits a pixel; any other is converted once, and the layer is
    // then made afresh each time the grid moves.
    const bool rows = base.depth() == 32;
    if (same_base && rows) {
        // The picture's own pixels back under the old lines and labels.
        QRgb* px = reinterpret_cast<QRgb*>(image_.bits());
        const QRgb* from = reinterpret_cast<const QRgb*>(base.constBits());
        const qsizetype stride = image_.bytesPerLine() / 4, from_stride = base.bytesPerLine() / 4;
        if (stride == from_stride) {
            for (const qsizetype i : pixels_) px[i] = from[i];
        } else {
            for (const qsizetype i : pixels_) px[i] = from[i / stride * from_stride + i % stride];
        }
        for (const GridDrawing::Label& l : drawn_.labels) {
            const QRect part = QRect(l.at, l.image.size()) & image_.rect();
            if (!part.isEmpty()) copy_rows(image_, part.topLeft(), base, part);
        }
    } else {
        // Same format, so that the layer is drawn over the box as the picture would be.
        image_ = rows ? base.copy()
                      : base.convertToFormat(base.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
        base_key_ = base.cacheKey();
    }
    // The lines, pixel by pixel so that the next move can put back exactly what they covered; a
    // painter's call costs more than all of a grid's pixels.
    pixels_.clear();
    for (const QLineF& l : grid.lines)
        line_pixels(l, image_.width(), image_.height(), image_.bytesPerLine() / 4, pixels_);
    QRgb* px = reinterpret_cast<QRgb*>(image_.bits());
    const QRgb color = to_qcolor(kGridColor).rgb();  // opaque: the same in both formats
    for (const qsizetype i : pixels_) px[i] = color;
    // The labels over them.
    for (const GridDrawing::Label& l : grid.labels) {
        const QRect part = QRect(l.at, l.image.size()) & image_.rect();
        if (part.isEmpty()) continue;
        if (l.image.format() == QImage::Format_RGB32) {
            copy_rows(image_, part.topLeft(), l.image, part.translated(-l.at));
        } else {
            QPainter p(&image_);
            p.drawImage(l.at, l.image);
        }
    }
    drawn_ = grid;
    return image_;
}

void GridLayer::clear() {
    image_ = QImage();
    base_key_ = 0;
    drawn_ = {};
    pixels_ = {};
}

}  // namespace kurvex::qt
