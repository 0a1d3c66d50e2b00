/*
 * Builds valid and damaged picture files and checks that each failed load through show_picture
 * leaves the picture already on screen, and its decoded size, exactly as they were, with one "Load
 * image" message per attempt. encoded() supplies real encodings whose cut or overwritten prefixes
 * make the damaged cases, and oversized_bmp() supplies a header whose stated size is the fault.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include "qt/window_fixture.h"
#include "app/main_window.h"

namespace kurvex::qt {
namespace {

// Each pixel's colour depends on its position, and the image is encoded into an in-memory QBuffer,
// so no file is needed to get the bytes.
QByteArray encoded(const char* format) {
    QImage img(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// A bitmap header that promises 40000 x 40000 pixels: far beyond the image allocation limit.
QByteArray oversized_bmp() {
    QByteArray b(54, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    // The size field is 70: the 54-byte header plus the 16 filler bytes appended on return.
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, 40000);
    put32(22, 40000);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    return b + QByteArray(16, '\x7f');
}

TEST_F(WindowTest, BrokenPicturesLeaveThePictureShownAndSayWhy) {
    const QString good = dir.filePath("good.jpg");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encoded("JPEG"));
    }
    App& app = window->app();
    ASSERT_TRUE(show_picture(app, good.toStdString()));
    window->sync();
    // The box and decoded size are captured after the good load so every failing case below is
    // compared against them.
    const PictureBox box = app.image_window.picture;
    const QSize decoded = window->image_window()->picture()->picture_decoded_size();

    const QByteArray jpeg = encoded("JPEG"), gif = encoded("GIF"), bmp = encoded("BMP");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.jpg", {}},
        {"words.jpg", "this is not a picture at all"},
        {"cut.jpg", jpeg.left(jpeg.size() / 2)},
        {"garbled.jpg", jpeg.left(200) + QByteArray(4000, '\x55')},
        {"cut.gif", gif.left(gif.size() / 2)},
        {"cut.bmp", bmp.left(bmp.size() / 2)},
        {"huge.bmp", oversized_bmp()},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Cleared for each case so the count of one holds only this load's report.
        messages.clear();
        EXPECT_FALSE(show_picture(app, path.toStdString())) << c.name;
        window->sync();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].title, "Load image");
        EXPECT_EQ(app.image_window.picture, box) << c.name;
        EXPECT_EQ(window->image_window()->picture()->picture_decoded_size(), decoded) << c.name;
    }
    messages.clear();
    // A file that does not exist also fails with a single message.
    EXPECT_FALSE(show_picture(app, dir.filePath("absent.bmp").toStdString()));
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace kurvex::qt
