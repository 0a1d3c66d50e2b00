#pragma once
// The picture with the calibration grid drawn over it, kept at the box's size. While the grid is
// on, a repaint copies the part it needs from here instead of drawing the grid's lines again: a
// drag repaints a band for every pointer event, and the grid moves at most at the drag's frame rate.
#include <QImage>
#include <QLineF>
#include <QPoint>
#include <vector>

namespace kurvex::qt {

// What the grid draws, in pixels of the box: its lines, then its labels over them.
struct GridDrawing {
    struct Label {
        QPoint at;
        QImage image;  // opaque
        bool operator==(const Label& o) const { return at == o.at && image.cacheKey() == o.image.cacheKey(); }
    };
    std::vector<QLineF> lines;
    std::vector<Label> labels;
    bool empty() const { return lines.empty() && labels.empty(); }
    bool operator==(const GridDrawing&) const = default;
};

class GridLayer {
public:
    // `base` (the picture at the box's size) with `grid` over it. After the picture or the box
    // changed the picture is copied afresh; after only the grid moved, the picture's pixels are
    // put back under the old lines and labels and the new ones drawn, which touches far fewer.
    const QImage& image(const QImage& base, const GridDrawing& grid);
    // Frees the pixels: the grid is off, or the box is too large to keep a copy of.
    void clear();
    bool empty() const { return image_.isNull(); }

private:
    QImage image_;
    qint64 base_key_ = 0;
    GridDrawing drawn_;
    std::vector<qsizetype> pixels_;  // under the lines drawn, as offsets from the first pixel
};

}  // namespace kurvex::qt
