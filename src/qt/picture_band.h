#pragma once
// A band of the picture read from its file at the scale it is shown at: the zoomed view and the
// loupe paint from it, so that neither keeps the whole picture at a large size. A band is decoded
// generously around what is asked for and kept while what is shown stays inside it, so that a
// scroll step or a pointer move only copies pixels.
#include <QImage>
#include <QRect>
#include <QString>

#include "decode/picture.h"

class QPainter;

namespace kurvex::qt {

class PictureBand {
public:
    // The most pixels a band holds (32 MB in 32 bits).
    static constexpr double kMaxPixels = 8.0 * 1024 * 1024;

    // The file bands are read from, as it was when the picture was loaded. An empty path (a
    // picture made from a PDF page) gives no bands; a format only Qt reads gives them through Qt's
    // reader.
    void set_source(const QString& path, QSize own_size, const decode::FileIdentity& identity);
    void clear();
    // What a band's decode may cost (the decoders' defaults unless set).
    void set_limits(const decode::Limits& limits) { limits_ = limits; }
    // Gives back the band's pixels; the next that is needed is read again.
    void release();

    // Whether the band holds the own pixels `need` at `scale` (band pixels per own pixel, at most
    // 1). Otherwise decodes a band at that scale around `need`, grown by `margin` own pixels on
    // every side but within kMaxPixels, and reports whether it could: not when there is no file,
    // the file changed since it was loaded, or it cannot be read.
    bool cover(const QRect& need, double scale, int margin);
    bool holds(const QRect& need, double scale) const;
    // The same for a small `need` that moves about (the loupe's): bands come from a fixed lattice
    // of overlapping squares two `step`s a side, so that a pointer going to and fro does not read
    // a band at each turn.
    bool cover_from_lattice(const QRect& need, double scale, int step);

    // Makes the band at `scale` around `need` (grown by `margin` own pixels, within kMaxPixels)
    // from `level`, a band of the whole picture at a scale at least as large, by scaling its
    // pixels down: no file is read. False when the level cannot give it.
    bool make_from(const PictureBand& level, const QRect& need, double scale, int margin);

    // Draws the own pixels `source` (fractional) into `target`.
    void draw(QPainter& p, const QRectF& target, const QRectF& source) const;

    bool empty() const { return image_.isNull(); }
    QRect rect() const { return rect_; }  // the own pixels the band covers
    double scale() const { return scale_; }
    const QImage& image() const { return image_; }
    bool file_changed() const { return file_changed_; }
    int decodes() const { return decodes_; }  // how many bands were read so far

private:
    bool read(const QRect& want, double scale);
    QString path_;
    QSize own_;
    decode::FileIdentity identity_;
    QImage image_;
    QRect rect_;
    double scale_ = 0;
    bool file_changed_ = false;
    bool unreadable_ = false;
    bool read_by_qt_ = false;  // a format only Qt's reader reads
    decode::Limits limits_;
    int decodes_ = 0;
};

}  // namespace kurvex::qt
