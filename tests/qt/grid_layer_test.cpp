#include "qt/grid_layer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

namespace kurvex::qt {
namespace {

// A picture of noise, so that any pixel left over from an old line shows.
QImage noise(QImage::Format format) {
    QImage img(400, 300, format);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int n = (x * 7919 + y * 104729) % 251;
            img.setPixel(x, y,
                         qRgba(n, (n * 3) % 256, (x + y) % 256, format == QImage::Format_RGB32 ? 255 : n));
        }
    return img;
}

QImage label(int width) {
    QImage img(width, 10, QImage::Format_RGB32);
    img.fill(QColor(255, 255, 240));
    return img;
}

// `count` lines of each direction, slanted by `slant` pixels over their length, moved by `shift`,
// with a label beside each constant-x line's lower end.
GridDrawing grid(int count, double slant, double shift) {
    static const QImage a = label(30), b = label(44);
    GridDrawing g;
    for (int i = 0; i < count; ++i) {
        const double x = 15 + i * 37 + shift, y = 10 + i * 29 + shift / 2;
        g.lines.emplace_back(x, 0, x + slant, 299);
        g.lines.emplace_back(0, y, 399, y - slant);
        g.labels.push_back({QPoint(int(x + slant) + 2, 288), i % 2 ? a : b});
    }
    return g;
}

TEST(GridLayer, AMovedGridLeavesNothingOfItsOldPlace) {
    struct Case {
        const char* what;
        GridDrawing from, to;
    };
    const Case cases[] = {
        {"moved a pixel", grid(10, 0, 0), grid(10, 0, 1)},
        {"moved a fraction", grid(10, 0, 0.4), grid(10, 0, 0.9)},
        {"slanting more", grid(10, 3, 0), grid(10, 40, 2)},
        {"steep", grid(10, 250, 0), grid(10, 260, 5)},
        {"fewer lines", grid(10, 5, 0), grid(4, 6, 0)},
        {"more lines", grid(3, 0, 0), grid(10, 0, 0)},
        {"gone", grid(10, 7, 0), GridDrawing{}},
    };
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage base = noise(format);
        for (const Case& c : cases) {
            GridLayer layer, fresh;
            layer.image(base, c.from);
            EXPECT_TRUE(layer.image(base, c.to) == fresh.image(base, c.to)) << c.what << " format " << format;
        }
        // A drag: many small moves, each drawn over the last.
        GridLayer layer;
        for (int i = 0; i <= 40; ++i) layer.image(base, grid(8, i * 1.7, i * 0.6));
        GridLayer fresh;
        EXPECT_TRUE(layer.image(base, grid(8, 40 * 1.7, 40 * 0.6)) ==
                    fresh.image(base, grid(8, 40 * 1.7, 40 * 0.6)));
    }
}

TEST(GridLayer, DrawsTheGridOverThePictureAndFollowsANewPicture) {
    QImage base = noise(QImage::Format_RGB32);
    GridLayer layer;
    const GridDrawing g = grid(5, 0, 0);
    const QImage first = layer.image(base, g);
    EXPECT_EQ(first.pixelColor(15, 150), QColor(0, 150, 255));    // on a line
    EXPECT_EQ(first.pixel(33, 150), base.pixel(33, 150));         // between lines
    EXPECT_EQ(first.pixelColor(18, 292), QColor(255, 255, 240));  // on a label

    // Another picture (a new decode, a new box size) is taken up whole.
    QPainter(&base).fillRect(0, 0, 200, 300, Qt::black);
    EXPECT_EQ(layer.image(base, g).pixel(33, 150), qRgb(0, 0, 0));
    const QImage small = noise(QImage::Format_RGB32).scaled(200, 150);
    EXPECT_EQ(layer.image(small, g).size(), QSize(200, 150));
    layer.clear();
    EXPECT_TRUE(layer.empty());
}

}  // namespace
}  // namespace kurvex::qt
