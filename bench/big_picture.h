#pragma once
// The view benches' picture: a 6000 x 4500 chart-like JPEG (the pictures' gradients and noise, so
// that it is not trivially small, with grid lines drawn by Qt), written by Qt once per run into a
// temporary folder.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <vector>

#include "chart_pictures.h"

namespace kurvex::bench {

inline const QString& big_jpeg() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("scan-6000x4500.jpg");
        QImage img(6000, 4500, QImage::Format_RGB32);
        std::vector<unsigned char> rgb(std::size_t(img.width()) * 3);
        for (int y = 0; y < img.height(); ++y) {
            chart_row(img.width(), y, rgb.data(), false);
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) line[x] = qRgb(rgb[x * 3], rgb[x * 3 + 1], rgb[x * 3 + 2]);
        }
        QPainter painter(&img);
        painter.setPen(QPen(Qt::black, 3));
        for (int x = 0; x < 6000; x += 300) painter.drawLine(x, 0, x, 4499);
        for (int y = 0; y < 4500; y += 300) painter.drawLine(0, y, 5999, y);
        painter.end();
        img.save(p, "JPEG", 90);
        return p;
    }();
    return path;
}

}  // namespace kurvex::bench
