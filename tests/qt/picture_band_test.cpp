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

// A band made from a level of the whole picture covers what was asked at the scale asked, and
// shows what a band read from the file of the same part shows there, with no file read: close on
// average (the two reductions round differently, the more so where the level's cells are uneven),
// where a band of other pixels differs by far more on the eight-pixel squares. A picture whose
// sides the level does not divide evenly gives the same parts; a scale above the level's is
// refused.
TEST_F(PictureBandTest, ABandMadeFromTheLevelShowsWhatTheFileShows) {
    for (const QSize own : {QSize(200, 150), QSize(203, 151)}) {
        QImage image(own, QImage::Format_RGB32);
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) image.setPixel(x, y, qRgb(x, y, (x / 8 + y / 8) % 2 ? 220 : 20));
        const QString path = dir.filePath(QStringLiteral("level-%1.png").arg(own.width()));
        ASSERT_TRUE(image.save(path, "png"));
        const auto identity = decode::identity_of(QFile::encodeName(path).toStdString());
        PictureBand level, made, read;
        for (PictureBand* b : {&level, &made, &read}) b->set_source(path, own, identity);
        ASSERT_TRUE(level.cover(QRect(QPoint(0, 0), own), 0.5, 0));
        EXPECT_FALSE(made.make_from(level, QRect(40, 30, 60, 40), 0.6, 0));
        const int decodes = level.decodes();
        for (const QRect need : {QRect(40, 30, 60, 40), QRect(119, 75, 80, 73)}) {
            ASSERT_TRUE(made.make_from(level, need, 0.25, 12));
            EXPECT_EQ(level.decodes(), decodes);
            EXPECT_TRUE(made.holds(need, 0.25)) ;
            ASSERT_TRUE(read.cover(made.rect(), 0.25, 0));
            ASSERT_EQ(read.rect(), made.rect());
            ASSERT_EQ(read.image().size(), made.image().size());
            double sum = 0;
            for (int y = 0; y < made.image().height(); ++y)
                for (int x = 0; x < made.image().width(); ++x) {
                    const QRgb a = made.image().pixel(x, y), b = read.image().pixel(x, y);
                    sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            EXPECT_LE(sum / (3.0 * made.image().width() * made.image().height()), 10.0)
                << own.width() << ": " << need.x() << "," << need.y();
        }
    }
}

}  // namespace
}  // namespace kurvex::qt
