#include "qt/picture_band.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "qt/picture_decoder.h"
#include "qt/pixel_memory.h"

namespace kurvex::qt {

void PictureBand::set_source(const QString& path, QSize own_size, const decode::FileIdentity& identity) {
    clear();
    path_ = path;
    own_ = own_size;
    identity_ = identity;
    file_changed_ = false;
    unreadable_ = false;
    read_by_qt_ = false;
    if (path_.isEmpty()) return;
    const decode::Header header = decode::read_header(QFile::encodeName(path_).toStdString());
    // A picture the decoders do not read has its bands read by Qt's reader, as it was shown.
    read_by_qt_ = header.error.empty() && header.format == decode::Format::Unknown;
    if (!header.ok() && !read_by_qt_) unreadable_ = true;
}

void PictureBand::clear() {
    path_.clear();
    release();
}

void PictureBand::release() {
    image_ = QImage();
    rect_ = {};
    scale_ = 0;
}

bool PictureBand::holds(const QRect& need, double scale) const {
    return !image_.isNull() && scale == scale_ && rect_.contains(need);
}

bool PictureBand::cover(const QRect& need, double scale, int margin) {
    if (holds(need, scale)) return true;
    if (need.isEmpty() || !(scale > 0)) return false;
    const QRect picture(QPoint(0, 0), own_);
    QRect want = need.adjusted(-margin, -margin, margin, margin) & picture;
    // Within the budget: the margin shrinks evenly until the band fits, never below what is needed.
    const double budget = kMaxPixels / (scale * scale);
    while (double(want.width()) * want.height() > budget && margin > 0) {
        margin /= 2;
        want = need.adjusted(-margin, -margin, margin, margin) & picture;
    }
    return read(want, scale);
}

bool PictureBand::cover_from_lattice(const QRect& need, double scale, int step) {
    if (holds(need, scale)) return true;
    if (need.isEmpty() || !(scale > 0) || need.width() > step / 2 || need.height() > step / 2) return cover(need, scale, step);
    // Bands of two steps a side, one every step: a need at most half a step wide lies inside the
    // band that starts half a step before the lattice line left of (or above) it, with half a
    // step to spare; a pointer wandering back and forth across a line keeps the band it has.
    const auto start = [step](int at) { return int(std::floor(double(at) / step)) * step - step / 2; };
    const QRect want = QRect(start(need.x()), start(need.y()), 2 * step, 2 * step) & QRect(QPoint(0, 0), own_);
    if (double(want.width()) * want.height() * scale * scale > kMaxPixels) return cover(need, scale, step);
    return read(want, scale);
}

bool PictureBand::make_from(const PictureBand& level, const QRect& need, double scale, int margin) {
    const QRect picture(QPoint(0, 0), own_);
    if (level.empty() || level.rect_ != picture || need.isEmpty() || !(scale > 0) || scale > level.scale_)
        return false;
    QRect want = need.adjusted(-margin, -margin, margin, margin) & picture;
    const double budget = kMaxPixels / (scale * scale);
    while (double(want.width()) * want.height() > budget && margin > 0) {
        margin /= 2;
        want = need.adjusted(-margin, -margin, margin, margin) & picture;
    }
    // The level's whole pixels under `want`, and the own pixels they cover: a level pixel i
    // covers own pixels i * own / level up to the next one's (the cells of the decode).
    const std::int64_t lw = level.image_.width(), lh = level.image_.height(), ow = own_.width(), oh = own_.height();
    const std::int64_t i0 = std::int64_t(want.x()) * lw / ow, j0 = std::int64_t(want.y()) * lh / oh;
    const std::int64_t i1 = std::min(lw, (std::int64_t(want.x() + want.width()) * lw + ow - 1) / ow);
    const std::int64_t j1 = std::min(lh, (std::int64_t(want.y() + want.height()) * lh + oh - 1) / oh);
    const QRect from(int(i0), int(j0), int(i1 - i0), int(j1 - j0));
    const QRect covered(QPoint(int(i0 * ow / lw), int(j0 * oh / lh)),
                        QPoint(int(i1 * ow / lw) - 1, int(j1 * oh / lh) - 1));
    if (from.isEmpty() || covered.isEmpty()) return false;
    const QSize target(std::max(1, int(std::lround(covered.width() * scale))),
                       std::max(1, int(std::lround(covered.height() * scale))));
    image_ = QImage();
    // The level's pixels are read where they are, with no copy of them.
    const QImage& l = level.image_;
    const QImage part(l.constScanLine(from.y()) + std::size_t(from.x()) * 4, from.width(), from.height(),
                      l.bytesPerLine(), l.format());
    QImage band = target == from.size() ? part.copy() : part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (band.isNull()) return false;
    image_ = std::move(band);
    rect_ = covered;
    scale_ = scale;
    return true;
}

bool PictureBand::read(const QRect& want, double scale) {
    if (path_.isEmpty() || unreadable_ || file_changed_ || want.isEmpty()) return false;
    const std::string file = QFile::encodeName(path_).toStdString();
    // Another program may have replaced the file: its content must not appear under the
    // calibration made on the old one.
    if (decode::identity_of(file) != identity_) {
        file_changed_ = true;
        return false;
    }
    const QSize target(std::max(1, int(std::lround(want.width() * scale))),
                       std::max(1, int(std::lround(want.height() * scale))));
    // The band being replaced goes first, so that the two are never held at once.
    image_ = QImage();
    if (read_by_qt_) {
        QString error;
        QImage band = read_part_with_qt(path_, identity_, want, target, error);
        ++decodes_;
        if (band.isNull()) {
            unreadable_ = true;
            return false;
        }
        image_ = std::move(band);
        rect_ = want;
        scale_ = scale;
        return true;
    }
    QImage band = image_in_own_mapping(target);
    if (band.isNull()) return false;
    const std::string error =
        decode::decode(file, {want.x(), want.y(), want.width(), want.height()}, {target.width(), target.height()},
                       reinterpret_cast<std::uint32_t*>(band.bits()), band.bytesPerLine() / 4, limits_);
    ++decodes_;
    if (!error.empty()) {
        // A band stopped by the time limit on a busy machine, or by a lack of memory, is tried
        // again on the next paint; a damaged file is not read again.
        if (!decode::transient_failure(error)) unreadable_ = true;
        return false;
    }
    drop_alpha_when_opaque(band);
    image_ = std::move(band);
    rect_ = want;
    scale_ = scale;
    return true;
}

void PictureBand::draw(QPainter& p, const QRectF& target, const QRectF& source) const {
    const double kx = double(image_.width()) / rect_.width(), ky = double(image_.height()) / rect_.height();
    const QRectF in_band((source.x() - rect_.x()) * kx, (source.y() - rect_.y()) * ky, source.width() * kx,
                         source.height() * ky);
    p.drawImage(target, image_, in_band);
}

}  // namespace kurvex::qt
