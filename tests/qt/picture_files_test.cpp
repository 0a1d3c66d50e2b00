/*
 * Checks how the window loads pictures, using the WindowTest fixture's window, temporary folder
 * and collected messages. Files written as several PNG, BMP, GIF and JPEG variants are decoded at
 * a target size and compared, channel by channel, with Qt's own reader reduced by plain cell
 * averages. Refusals of folders, pipes, absent, textual and damaged files must each give one
 * message naming the reason. A picture replaced on disk after loading keeps showing as loaded and
 * is reported once, and parts of a loaded picture are streamed row by row through the picture
 * port.
 */
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>

#include "decode/writers.h"
#include "qt/convert.h"
#include "qt/picture_decoder.h"
#include "qt/window_fixture.h"
#include "app/main_window.h"

namespace kurvex::qt {
namespace {

using kurvex::testing::Picture;

// Qt's reader at full size, then each target pixel the plain average of its cell.
QImage reference(const QString& path, QSize target) {
    // Premultiplied ARGB32 lets each scan line be read as 32-bit QRgb words below, and matches the
    // form the decoded image is converted to before the comparison.
    const QImage full = QImageReader(path).read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    for (int oy = 0; oy < target.height(); ++oy) {
        // Each cell spans source rows from y0 up to y1, where y0 is rounded down and y1 is at
        // least y0 + 1, so no cell is empty. For 157 rows into 101, cell 0 is row 0 alone and cell
        // 1 runs from row 1 to row 3 (314 / 101 = 3), giving cells of one or two rows.
        const int y0 = oy * full.height() / target.height(),
                  y1 = std::max((oy + 1) * full.height() / target.height(), y0 + 1);
        for (int ox = 0; ox < target.width(); ++ox) {
            const int x0 = ox * full.width() / target.width(),
                      x1 = std::max((ox + 1) * full.width() / target.width(), x0 + 1);
            double sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const QRgb v = reinterpret_cast<const QRgb*>(full.constScanLine(y))[x];
                    sum[0] += qRed(v), sum[1] += qGreen(v), sum[2] += qBlue(v), sum[3] += qAlpha(v);
                }
            const double n = double((y1 - y0) * (x1 - x0));
            // Sums are never negative, so adding 0.5 before truncating rounds each channel to the
            // nearest value.
            reinterpret_cast<QRgb*>(out.scanLine(oy))[ox] = qRgba(
                int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5), int(sum[3] / n + 0.5));
        }
    }
    return out;
}

// Walks the size of `a` and returns the largest absolute difference of red, green, blue or alpha
// at any pixel.
int largest_difference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TEST_F(WindowTest, StreamedPicturesMatchQtsReaderReducedTheSameWay) {
    const Picture source = testing::pattern(211, 157, true);
    const std::string d = dir.path().toStdString();
    using testing::BmpKind;
    using testing::PngKind;
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> files = {
        {"rgba.png", [&](auto& f) { testing::write_png(f, source, PngKind::Rgba8); }},
        {"grey16.png", [&](auto& f) { testing::write_png(f, source, PngKind::Grey16); }},
        {"interlaced.png", [&](auto& f) { testing::write_png(f, source, PngKind::Rgb8Interlaced); }},
        {"palette.png", [&](auto& f) { testing::write_png(f, source, PngKind::Palette4); }},
        {"bottom-up.bmp", [&](auto& f) { testing::write_bmp(f, source, BmpKind::Rgb24); }},
        {"top-down.bmp", [&](auto& f) { testing::write_bmp(f, source, BmpKind::Rgb24TopDown); }},
        {"rle8.bmp", [&](auto& f) { testing::write_bmp(f, source, BmpKind::Rle8); }},
        {"palette4.bmp", [&](auto& f) { testing::write_bmp(f, source, BmpKind::Palette4); }},
        {"interlaced.gif", [&](auto& f) { testing::write_gif(f, source, true, true); }},
        {"photo.jpg", [&](auto& f) { testing::write_jpeg(f, source, false, false); }},
    };
    for (const auto& [name, write] : files) {
        const QString path = QString::fromStdString(d + "/" + name);
        write(path.toStdString());
        // At own size, and at a size no JPEG DCT scaling reaches (more than half).
        for (const QSize target : {QSize(211, 157), QSize(150, 101)}) {
            // The size callback ignores its argument and always asks for `target`, so the decoder
            // reduces to exactly that size.
            const DecodedPicture decoded = decode_picture(path, [&](QSize) { return target; });
            ASSERT_EQ(decoded.error, QString()) << name;
            EXPECT_EQ(decoded.own_size, QSize(211, 157)) << name;
            // A tolerance of 1 leaves room for rounding alone, since the reference averages the
            // same cells.
            EXPECT_LE(largest_difference(decoded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                         reference(path, target)),
                      1)
                << name << " at " << target.width();
        }
    }
}

TEST_F(WindowTest, RefusalsSayTheRealReason) {
    const QString fifo = dir.filePath("pipe.jpg");
    // A named pipe with a picture's extension, so the refusal cannot rest on the name alone.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are notes, not a picture");
    text.close();
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The PNG signature followed by filler: the file begins like a PNG, so it must be called
    // damaged rather than unreadable.
    broken.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'x'));
    broken.close();
    QFile other(dir.filePath("notes.xyz"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("these are notes, not a picture");
    other.close();
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {dir.path(), "folder"},
        {fifo, "pipe"},
        {dir.filePath("absent.gif"), "does not exist"},
        {dir.filePath("notes.png"), "not a picture this program can read"},
        {dir.filePath("broken.png"), "damaged"},
        {dir.filePath("notes.xyz"), "not a picture this program can read"},
    };
    // Messages are cleared for each case so that exactly one message belongs to each refusal.
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_FALSE(show_picture(window->app(), c.path.toStdString()));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find(c.says), std::string::npos) << c.says << ": " << messages[0].text;
        EXPECT_EQ(messages[0].text.find("Unknown error"), std::string::npos) << messages[0].text;
    }
}

TEST_F(WindowTest, APictureReplacedOnDiskStaysAsLoadedWhenTheBoxGrows) {
    App& app = window->app();
    PictureArea* area = window->image_window()->picture();
    const std::string path = dir.filePath("scan.png").toStdString();
    // At 3000 x 2400 the first decode is fitted to the box and comes out smaller than the picture.
    testing::write_png(path, testing::pattern(3000, 2400), testing::PngKind::Rgb8);
    ASSERT_TRUE(show_picture(app, path));
    window->sync();
    const QSize first = area->picture_decoded_size();
    ASSERT_LT(first.width(), 3000);  // fitted to the box, smaller than the picture

    // Another program writes a different picture under the same name.
    testing::write_png(path, testing::grey(testing::pattern(500, 400)), testing::PngKind::Grey8);
    // Multiplies the box by `factor`, syncs, then runs the event loop for 400 ms so that a larger
    // decode started by the growth can finish.
    auto grow = [&](int factor) {
        app.image_window.picture.width *= factor;
        app.image_window.picture.height *= factor;
        window->sync();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    messages.clear();
    grow(2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("changed on disk"), std::string::npos);
    // The picture keeps the size decoded at load time and is stretched, rather than being replaced
    // by the grey file's pixels.
    EXPECT_EQ(area->picture_decoded_size(), first);  // the loaded picture, stretched
    // The new file is grey; what shows is still the colour picture.
    int colour = 0;
    // Samples 19 points along the middle row; |r − b| + |g − b| stays near zero on grey, so a
    // value above 40 means colour still shows.
    for (int i = 1; i < 20; ++i) {
        const QColor c = *area->color_at_px(area->width() * i / 20, area->height() / 2);
        colour = std::max(colour, std::abs(c.red() - c.blue()) + std::abs(c.green() - c.blue()));
    }
    EXPECT_GT(colour, 40);
    grow(2);
    // Growing again must not repeat the changed-on-disk message.
    EXPECT_EQ(messages.size(), 1u);  // said once
}

TEST_F(WindowTest, PartsOfThePictureAreReadInRowsThroughThePicturePort) {
    App& app = window->app();
    const std::string path = dir.filePath("chart.bmp").toStdString();
    const Picture stored = testing::write_bmp(path, testing::pattern(400, 300), testing::BmpKind::Rgb24);
    ASSERT_TRUE(show_picture(app, path));
    // Rows must arrive in order from 0, each adding part.width values; on success every row must
    // have come. Returns the error, which is empty on success.
    const auto read = [&](PictureRegionRequest part, std::vector<std::uint32_t>& got) {
        got.clear();
        int next = 0;
        const std::string error = app.pictures.stream_picture_rows(part, [&](int y, const std::uint32_t* row) {
            EXPECT_EQ(y, next++);
            got.insert(got.end(), row, row + part.width);
        });
        if (error.empty()) {
            EXPECT_EQ(next, part.height);
        }
        return error;
    };
    // A 10 x 10 part, as the trace reads around a press: the picture's own pixels, row by row.
    std::vector<std::uint32_t> part;
    // A 10 x 10 part yields 100 pixels, and each must equal the stored picture's pixel at the
    // part's offset.
    ASSERT_EQ(read({100, 50, 10, 10}, part), "");
    ASSERT_EQ(part.size(), 100u);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(part[std::size_t(y * 10 + x)], stored.at(100 + x, 50 + y));
    // At x 390 a part 20 wide would reach column 410 of a 400-wide picture.
    EXPECT_NE(read({390, 0, 20, 20}, part), "");  // past the right edge
    // After showing an empty path, reading any part must give an error.
    show_picture(app, "");
    EXPECT_NE(read({0, 0, 10, 10}, part), "");
}

}  // namespace
}  // namespace kurvex::qt
