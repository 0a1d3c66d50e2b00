// The view's hand-allocated pictures: usable pixels of the size asked for, kept alive by every
// copy of the image, and an opaque picture told from one with any translucent pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "qt/pixel_memory.h"

namespace kurvex::qt {
namespace {

TEST(PixelMemoryTest, PicturesHaveTheirSizeAndOutliveTheFirstImage) {
    const std::function<QImage(QSize)> allocators[] = {image_in_own_mapping, image_from_heap};
    // Small and large, of an odd width.
    for (const auto& allocate : allocators)
        for (const QSize size : {QSize(3, 2), QSize(1531, 1100)}) {
            QImage copy;
            {
                QImage image = allocate(size);
                ASSERT_FALSE(image.isNull());
                EXPECT_EQ(image.size(), size);
                EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
                EXPECT_EQ(image.bytesPerLine(), size.width() * 4);
                image.fill(0xff204060u);
                copy = image;
            }
            EXPECT_EQ(copy.pixel(size.width() - 1, size.height() - 1), 0xff204060u);
        }
}

TEST(PixelMemoryTest, OnlyAWhollyOpaquePictureLosesItsAlpha) {
    struct Case {
        QPoint at;      // the one pixel not fully opaque, or none
        QRgb pixel;
        bool rgb32;
    };
    const Case cases[] = {
        {{-1, -1}, 0, true},
        {{0, 0}, 0x00000000u, false},
        {{6, 4}, 0xfe7f7f7fu, false},  // the last pixel, all but opaque
        {{6, 0}, 0x80404040u, false},  // the end of a row that is not the last
    };
    for (const Case& c : cases) {
        QImage image = image_from_heap(QSize(7, 5));
        image.fill(0xff102030u);
        if (c.at.x() >= 0) reinterpret_cast<QRgb*>(image.scanLine(c.at.y()))[c.at.x()] = c.pixel;
        drop_alpha_when_opaque(image);
        EXPECT_EQ(image.format(), c.rgb32 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied)
            << c.at.x() << "," << c.at.y();
        EXPECT_EQ(image.pixel(1, 1), 0xff102030u);
    }
}

}  // namespace
}  // namespace kurvex::qt
