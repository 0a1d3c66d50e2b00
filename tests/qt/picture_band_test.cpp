// Bands of the picture read for a zoomed view and the loupe: from formats only Qt's reader reads,
// and read again after a failure of the moment (the decode's time) but not after damage.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "decode/writers.h"
#include "qt/picture_band.h"

namespace kurvex::qt {
namespace {

class PictureBandTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A picture of 200 x 150 written by Qt in `format`, as band sources are set up on a load.
    QString picture(const char* format) {
        QImage image(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) image.setPixel(x, y, qRgb(x, y, (x / 10 + y / 10) % 2 ? 220 : 20));
        const QString path = dir.filePath(QStringLiteral("picture.") + format);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    static void set_source(PictureBand& band, const QString& path) {
        band.set_source(path, {200, 150}, decode::identity_of(QFile::encodeName(path).toStdString()));
    }
};

TEST_F(PictureBandTest, APictureOnlyQtReadsGivesBandsAsItWasShown) {
    const QString path = picture("xpm");
    PictureBand band;
    set_source(band, path);
    ASSERT_TRUE(band.cover(QRect(40, 30, 20, 20), 1.0, 10));
    EXPECT_EQ(band.rect(), QRect(30, 20, 40, 40));
    const QImage whole(path);
    for (const QPoint p : {QPoint(30, 20), QPoint(55, 41), QPoint(69, 59)})
        EXPECT_EQ(band.image().pixel(p - band.rect().topLeft()) & 0xffffff, whole.pixel(p) & 0xffffff) << p.x() << "," << p.y();
    // At half its own size.
    ASSERT_TRUE(band.cover(QRect(0, 0, 200, 150), 0.5, 0));
    EXPECT_EQ(band.image().size(), QSize(100, 75));
}

TEST_F(PictureBandTest, ABandStoppedByTimeIsReadAgainADamagedOneIsNot) {
    const QString path = picture("png");
    PictureBand band;
    set_source(band, path);
    decode::Limits instant;
    instant.max_seconds = 1e-9;
    instant.seconds_per_file_megabyte = 0;
    band.set_limits(instant);
    EXPECT_FALSE(band.cover(QRect(0, 0, 100, 100), 1.0, 0));
    EXPECT_EQ(band.decodes(), 1);
    band.set_limits({});
    EXPECT_TRUE(band.cover(QRect(0, 0, 100, 100), 1.0, 0));
    EXPECT_EQ(band.decodes(), 2);

    // The same file cut short: refused once, and not decoded again for every paint.
    std::vector<unsigned char> bytes = testing::read_bytes(QFile::encodeName(path).toStdString());
    bytes.resize(bytes.size() / 2);
    const QString cut = dir.filePath("cut.png");
    testing::write_bytes(QFile::encodeName(cut).toStdString(), bytes);
    PictureBand broken;
    set_source(broken, cut);
    EXPECT_FALSE(broken.cover(QRect(0, 0, 100, 100), 1.0, 0));
    EXPECT_FALSE(broken.cover(QRect(0, 0, 100, 100), 1.0, 0));
    EXPECT_EQ(broken.decodes(), 1);
}

}  // namespace
}  // namespace kurvex::qt
