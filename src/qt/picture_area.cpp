#include "qt/picture_area.h"

#include <cmath>

#include <QFile>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QVarLengthArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "qt/convert.h"
#include "qt/picture_decoder.h"
#include "workspace/document_frame.h"
#include "workspace/trace.h"
#include "workspace/trace_tool.h"

namespace kurvex::qt {

namespace {

QRect line_rect(const Line& l) {
    if (!l.visible) return {};
    return QRect(QPoint(to_px_i(std::min(l.X1, l.X2)), to_px_i(std::min(l.Y1, l.Y2))),
                 QPoint(to_px_i(std::max(l.X1, l.X2)), to_px_i(std::max(l.Y1, l.Y2))))
        .adjusted(-2, -2, 2, 2);
}

QRect shape_rect(const Shape& s) {
    if (!s.visible) return {};
    return twips_rect(s.left, s.top, s.width, s.height).adjusted(-2, -2, 2, 2);
}

QRect segment_rect(const Segment& s) {
    return QRect(QPoint(to_px_i(std::min(s.x1, s.x2)), to_px_i(std::min(s.y1, s.y2))),
                 QPoint(to_px_i(std::max(s.x1, s.x2)), to_px_i(std::max(s.y1, s.y2))))
        .adjusted(-2, -2, 2, 2);
}

// A point's marker, centred on (x, y) in box twips.
QRect point_marker_rect(double x, double y) {
    const double half = kLargePointMarkerSize / 2;
    return twips_rect(x - half, y - half, kLargePointMarkerSize, kLargePointMarkerSize).adjusted(-2, -2, 2, 2);
}

// A point's marker in its series' look: the outline of its shape, one pixel wide, inside its box.
void draw_point_marker(QPainter& p, QPointF centre, double size, const SeriesLook& look) {
    QColor colour = to_qcolor(look.color);
    if (look.dimmed) colour.setAlpha(110);
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    const double h = size / 2 - 0.5;
    const double x = centre.x(), y = centre.y();
    switch (look.shape) {
        case MarkerShape::Square: p.drawRect(QRectF(x - h, y - h, 2 * h, 2 * h)); break;
        case MarkerShape::Circle: p.drawEllipse(QPointF(x, y), h, h); break;
        case MarkerShape::Triangle: {
            const QPointF corners[] = {{x, y - h}, {x + h, y + h}, {x - h, y + h}};
            p.drawPolygon(corners, 3);
            break;
        }
        case MarkerShape::Cross:
            p.drawLine(QPointF(x - h, y - h), QPointF(x + h, y + h));
            p.drawLine(QPointF(x - h, y + h), QPointF(x + h, y - h));
            break;
        case MarkerShape::Diamond: {
            const QPointF corners[] = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}};
            p.drawPolygon(corners, 4);
            break;
        }
    }
}

QRectF shape_px(const Shape& s) {
    // Outline drawn inside the shape's box, as a one-pixel pen.
    return QRectF(to_px(s.left) + 0.5, to_px(s.top) + 0.5, to_px(s.width) - 1, to_px(s.height) - 1);
}

void draw_shape(QPainter& p, const Shape& s) {
    if (!s.visible) return;
    p.setPen(QPen(to_qcolor(s.border_color), 1));
    p.setBrush(s.filled ? QBrush(to_qcolor(s.fill_color)) : Qt::NoBrush);
    if (s.form == kCircle)
        p.drawEllipse(shape_px(s));
    else
        p.drawRect(shape_px(s));
}

// The part of a line within `area`, or nothing. Ends far outside the picture (a damaged project, a
// deep zoom) would otherwise reach the paint engine's fixed-point arithmetic beyond its range.
std::optional<QLineF> clipped(double x1, double y1, double x2, double y2, const QRectF& area) {
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x1 - area.left(), area.right() - x1, y1 - area.top(), area.bottom() - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    return QLineF(x1 + t0 * dx, y1 + t0 * dy, x1 + t1 * dx, y1 + t1 * dy);
}

void draw_segment(QPainter& p, double x1, double y1, double x2, double y2, const QRect& area) {
    // Lines within a wide band around the picture are drawn as they are, so that every repaint
    // draws the same pixels; only ends far beyond it are clipped.
    const QRectF band = QRectF(area).adjusted(-65536, -65536, 65536, 65536);
    const QLineF line(to_px(x1), to_px(y1), to_px(x2), to_px(y2));
    if (band.contains(line.p1()) && band.contains(line.p2()))
        p.drawLine(line);
    else if (const auto part = clipped(line.x1(), line.y1(), line.x2(), line.y2(), band))
        p.drawLine(*part);
}

void draw_line(QPainter& p, const Line& l, const QRect& area) {
    if (!l.visible) return;
    p.setPen(QPen(to_qcolor(l.color), 1));
    draw_segment(p, l.X1, l.Y1, l.X2, l.Y2, area);
}

}  // namespace

PictureArea::PictureArea(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    grid_font_ = font();
    grid_font_.setPointSizeF(7);
    shown_ = snapshot();
    grid_frame_.setSingleShot(true);
    connect(&grid_frame_, &QTimer::timeout, this, [this] { refresh_grid(true); });
    settle_.setSingleShot(true);
    settle_.setInterval(150);
    connect(&settle_, &QTimer::timeout, this, [this] {
        decode_again_if_grown();
        update();
    });
}

PictureArea::~PictureArea() {
    if (planes_reader_.joinable()) planes_reader_.join();
}

void PictureArea::hold_planes(bool on) {
    if (on == want_planes_) return;
    want_planes_ = on;
    if (on) {
        read_planes_if_wanted();
    } else {
        drop_planes();
    }
}

void PictureArea::drop_planes() {
    tiles_.reset();
    planes_.reset();
    planes_tried_ = false;
}

void PictureArea::read_planes_if_wanted() {
    if (!want_planes_ || planes_ || planes_tried_ || planes_reader_.joinable() || path_.isEmpty()) return;
    const std::string file = QFile::encodeName(path_).toStdString();
    const decode::FileIdentity identity = identity_;
    if (decode::identity_of(file) != identity) return;
    planes_tried_ = true;
    const int generation = planes_generation_;
    planes_reader_ = std::thread([this, file, identity, generation] {
        std::unique_ptr<decode::PicturePlanes> read;
        decode::read_planes(file, read, {}, kMaxPlanesBytes);  // on failure, bands are decoded as before
        // Another program may have replaced the file meanwhile.
        if (decode::identity_of(file) != identity) read.reset();
        std::shared_ptr<decode::PicturePlanes> planes(std::move(read));
        QMetaObject::invokeMethod(
            this, [this, generation, planes] { planes_read(generation, planes); }, Qt::QueuedConnection);
    });
}

void PictureArea::planes_read(int generation, std::shared_ptr<decode::PicturePlanes> planes) {
    if (planes_reader_.joinable()) planes_reader_.join();
    if (generation != planes_generation_ || !want_planes_) {
        // Read for a picture since replaced, or no longer wanted: the current one's turn.
        read_planes_if_wanted();
        return;
    }
    if (!planes || planes->width() != own_size_.width() || planes->height() != own_size_.height()) return;
    planes_ = std::move(planes);
    tiles_ = std::make_unique<decode::RgbTiles>(planes_);
    // The own pixels now come from the tiles: the bands read meanwhile go, and only a zoom below
    // the picture's own size reads one again.
    zoom_band_.release();
    loupe_band_.release();
}

void PictureArea::set_picture(const QImage& image, const QString& path, QSize own_size,
                              const decode::FileIdentity& identity) {
    picture_ = image;
    scaled_ = QImage();
    path_ = path;
    own_size_ = own_size.isValid() ? own_size : image.size();
    identity_ = identity;
    told_file_changed_ = false;
    zoom_band_.set_source(path, own_size_, identity);
    loupe_band_.set_source(path, own_size_, identity);
    level_.set_source(path, own_size_, identity);
    ++planes_generation_;
    drop_planes();
    read_planes_if_wanted();
    update();
}

void PictureArea::clear_picture() {
    picture_ = QImage();
    scaled_ = QImage();
    path_.clear();
    own_size_ = {};
    zoom_band_.clear();
    loupe_band_.clear();
    level_.clear();
    ++planes_generation_;
    drop_planes();
    update();
}

void PictureArea::decode_again_if_grown() {
    if (picture_.isNull() || path_.isEmpty()) return;
    // A zoomed box reads only the part that shows, from bands.
    if (zoomed()) return;
    QSize want = size().boundedTo(own_size_);
    // A box far larger than any screen (a project from a huge display, a deep zoom) is shown from
    // a decode of bounded size, stretched, so memory depends on the budget and not on the box.
    const double pixels = double(want.width()) * want.height();
    if (pixels > kMaxPicturePixels) {
        const double f = std::sqrt(kMaxPicturePixels / pixels);
        want = QSize(std::max(1, int(want.width() * f)), std::max(1, int(want.height() * f)));
    }
    if (picture_.width() >= want.width() && picture_.height() >= want.height()) return;
    // Another program may have replaced the file since it was loaded: its new content must not
    // appear under the calibration made on the old one. The loaded picture stays, stretched.
    const std::string file = QFile::encodeName(path_).toStdString();
    if (decode::identity_of(file) != identity_) {
        tell_file_changed();
        return;
    }
    DecodedPicture larger = decode_picture(path_, [want](QSize) { return want; });
    if (larger.image.isNull() || larger.identity != identity_) return;  // keep showing the smaller decode
    picture_ = std::move(larger.image);
    scaled_ = QImage();
}

void PictureArea::tell_file_changed() {
    if (told_file_changed_) return;
    told_file_changed_ = true;
    app_.dialogs.message_box("The picture \"" + path_.toStdString() +
                                  "\" has changed on disk since it was loaded. The picture loaded then stays "
                                  "shown, stretched to the box; load the picture again to see the new one.",
                              "Load image");
}

void PictureArea::band_failed(const PictureBand& band) {
    // Found while painting: said once the paint is over.
    if (band.file_changed() && !told_file_changed_) QTimer::singleShot(0, this, [this] { tell_file_changed(); });
}

const PictureArea::SeriesCells& PictureArea::cells_of(std::size_t i) {
    if (cells_.size() < shown_.series.count()) cells_.resize(shown_.series.count());
    SeriesCells& c = cells_[i];
    std::shared_ptr<const Series> s = shown_.series.share(i);
    if (c.series == s) return c;
    const auto cell_of = [&](const SeriesPoint& p) {
        const int col = std::clamp(int(std::floor(p.x / c.cell_w)), 0, c.columns - 1);
        const int row = std::clamp(int(std::floor(p.y / c.cell_h)), 0, c.rows - 1);
        return std::size_t(row * c.columns + col);
    };
    if (c.series && c.columns > 0 && c.series->points.size() == s->points.size()) {
        // The same points, some of them changed: only those move between cells. A point past the
        // cells' extent lies in the last one, where a repaint's search, held to the cells, finds it.
        s->points.for_each_pair(c.series->points, [&](std::size_t k, const SeriesPoint& now, const SeriesPoint& was) {
            c.error_bars = c.error_bars || now.errors.any();
            const std::size_t from = cell_of(was), to = cell_of(now);
            if (from == to) return;
            std::vector<std::uint32_t>& old_cell = c.cells[from];
            old_cell.erase(std::remove(old_cell.begin(), old_cell.end(), std::uint32_t(k)), old_cell.end());
            std::vector<std::uint32_t>& new_cell = c.cells[to];
            new_cell.insert(std::upper_bound(new_cell.begin(), new_cell.end(), std::uint32_t(k)), std::uint32_t(k));
        });
        c.series = s;
        return c;
    }
    c.series = s;
    // 64 x 64 cells over the points' extent (the frame, or beyond it for points placed outside).
    double x1 = 1, y1 = 1;
    s->points.for_each([&](const SeriesPoint& p) {
        x1 = std::max<double>(x1, p.x);
        y1 = std::max<double>(y1, p.y);
    });
    constexpr int kCells = 64;
    c.columns = c.rows = kCells;
    // Cells counted from 0 at the frame's corner; points before it fall in the first ones.
    c.cell_w = std::max(1.0, x1 / kCells);
    c.cell_h = std::max(1.0, y1 / kCells);
    c.cells.assign(std::size_t(kCells * kCells), {});
    std::uint32_t k = 0;
    c.error_bars = false;
    s->points.for_each([&](const SeriesPoint& p) {
        c.error_bars = c.error_bars || p.errors.any();
        c.cells[cell_of(p)].push_back(k++);
    });
    return c;
}

PictureArea::Overlay PictureArea::snapshot() const {
    // Kept in the document's frame, drawn on the box as it is now.
    const ImageForm& f = app_.image_window;
    Overlay o{shown_line(app_, f.x_axis), shown_line(app_, f.y_axis), shown_line(app_, f.ruler),
              shown_marker(app_, f.cursor_marker), f.control_markers, f.picture.drawing, app_.state.series,
              frame_scale(app_), {}};
    for (Shape& m : o.controls) m = shown_marker(app_, m);
    for (std::size_t i = 0; i < o.series.count(); ++i) o.looks.push_back(series_look(app_, i));
    o.transform = app_.state.transform;
    o.selected = app_.state.selected_point;
    for (Segment& s : o.drawing) s = shown_segment(app_, s);
    return o;
}

QRect PictureArea::points_dirty_rect(const Overlay& a, const Overlay& b) {
    QRect r;
    const auto all = [&](const Overlay& o, std::size_t i) {
        if (i >= o.series.count() || !o.series[i].shown) return;
        o.series[i].points.for_each([&](const SeriesPoint& p) {
            if (!p.marker_hidden) r |= point_marker_rect(p.x * o.scale.x, p.y * o.scale.y);
        });
    };
    const bool same_frame = a.scale.x == b.scale.x && a.scale.y == b.scale.y;
    for (std::size_t i = 0; i < std::max(a.series.count(), b.series.count()); ++i) {
        if (same_frame && a.series.shares(b.series, i) && i < a.looks.size() && i < b.looks.size() &&
            a.looks[i] == b.looks[i])
            continue;
        const bool comparable = same_frame && i < a.series.count() && i < b.series.count() &&
                                a.series[i].points.size() == b.series[i].points.size() &&
                                a.series[i].shown == b.series[i].shown && i < a.looks.size() &&
                                i < b.looks.size() && a.looks[i] == b.looks[i];
        if (!comparable) {
            all(a, i);
            all(b, i);
            continue;
        }
        // One point dragged or edited: only its old and new places.
        a.series[i].points.for_each_pair(b.series[i].points, [&](std::size_t, const SeriesPoint& p, const SeriesPoint& q) {
            if (p.x == q.x && p.y == q.y && p.marker_hidden == q.marker_hidden) return;
            if (!p.marker_hidden) r |= point_marker_rect(p.x * a.scale.x, p.y * a.scale.y);
            if (!q.marker_hidden) r |= point_marker_rect(q.x * b.scale.x, q.y * b.scale.y);
        });
    }
    return r;
}

QRect PictureArea::dirty_rect(const Overlay& a, const Overlay& b) const {
    // One rectangle around everything that changed: Qt paints a plain rectangle much faster than
    // a region of many small ones, even when the rectangle is larger.
    QRect r;
    auto lines = [&](const Line& x, const Line& y) {
        if (!(x == y)) r |= line_rect(x) | line_rect(y);
    };
    lines(a.line_x, b.line_x);
    lines(a.line_y, b.line_y);
    lines(a.line_d, b.line_d);
    auto shapes = [&](const Shape& x, const Shape& y) {
        if (!(x == y)) r |= shape_rect(x) | shape_rect(y);
    };
    shapes(a.cursor, b.cursor);
    for (std::size_t i = 0; i < a.controls.size(); ++i) shapes(a.controls[i], b.controls[i]);
    r |= points_dirty_rect(a, b);
    // Error bars follow the calibration and their values; the selection is a marker of its own.
    if (!(a.transform == b.transform) || a.selected != b.selected || !(a.series == b.series)) {
        // The bars of the series that changed, or of all of them when the calibration did.
        const bool all = !(a.transform == b.transform);
        for (const Overlay* o : {&a, &b})
            o->for_each_error_bar(
                [&](double x1, double y1, double x2, double y2, const SeriesLook&) {
                    r |= QRect(QPoint(to_px_i(std::min(x1, x2)), to_px_i(std::min(y1, y2))),
                               QPoint(to_px_i(std::max(x1, x2)), to_px_i(std::max(y1, y2))))
                             .adjusted(-4, -4, 4, 4);
                },
                [&](std::size_t i) { return all || !a.series.shares(b.series, i); });
        for (const Overlay* o : {&a, &b})
            if (o->selected >= 0 && std::size_t(o->selected) < o->series.current().points.size()) {
                const SeriesPoint& p = o->series.current().points[std::size_t(o->selected)];
                r |= point_marker_rect(p.x * o->scale.x, p.y * o->scale.y).adjusted(-4, -4, 4, 4);
            }
    }
    if (a.drawing != b.drawing) {
        const std::size_t common = std::min(a.drawing.size(), b.drawing.size());
        for (std::size_t i = 0; i < common; ++i)
            if (!(a.drawing[i] == b.drawing[i])) r |= segment_rect(a.drawing[i]) | segment_rect(b.drawing[i]);
        for (std::size_t i = common; i < a.drawing.size(); ++i) r |= segment_rect(a.drawing[i]);
        for (std::size_t i = common; i < b.drawing.size(); ++i) r |= segment_rect(b.drawing[i]);
    }
    return r.intersected(rect());
}

PictureArea::GridInputs PictureArea::grid_inputs() const {
    const App& a = app_;
    GridInputs in;
    in.on = a.frame.grid_checked;
    if (!in.on) return in;
    in.line_x = a.image_window.x_axis;
    in.line_y = a.image_window.y_axis;
    for (int i = 0; i < 4; ++i) in.values[i] = a.panel.axis_values[i].text;
    in.logs = {a.panel.log_scale[0].value, a.panel.log_scale[1].value};
    in.width = a.image_window.picture.width;
    in.height = a.image_window.picture.height;
    return in;
}

QRect PictureArea::grid_rect() const {
    // One rectangle, as for the other overlays: a grid that moves covers most of the picture, and
    // a region of its strips costs Qt more to paint through than the whole rectangle.
    QRect r;
    for (const GridLine& g : grid_)
        r |= QRect(QPoint(to_px_i(std::min(g.x1, g.x2)), to_px_i(std::min(g.y1, g.y2))),
                   QPoint(to_px_i(std::max(g.x1, g.x2)), to_px_i(std::max(g.y1, g.y2))))
                 .adjusted(-2, -2, 2, 2);
    for (const QRect& l : grid_labels_) r |= l;
    return r;
}

QRect PictureArea::grid_label_rect(const GridLine& g) {
    // Beside the line's end at the bottom edge (X) or the left edge (Y), kept inside the picture.
    const QSize size = grid_label_image(g.label).size();
    QPoint at(to_px_i(g.label_x) + 2, to_px_i(g.label_y) - size.height() - 1);
    at.setX(std::clamp(at.x(), 0, std::max(0, width() - size.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, height() - size.height())));
    return QRect(at, size);
}

const QImage& PictureArea::grid_label_image(const std::string& text) {
    // Labels keep their text while the grid moves with a drag, so each is drawn once.
    auto it = label_images_.find(text);
    if (it != label_images_.end()) return it->second;
    if (label_images_.size() > 2000) label_images_.clear();
    const QFontMetrics fm(grid_font_);
    // On an opaque pale backing, so that the label reads on dark pictures; opaque, so that it is
    // copied rather than blended.
    QImage img(fm.horizontalAdvance(qs(text)) + 4, fm.height(), QImage::Format_RGB32);
    img.fill(QColor(255, 255, 240));
    QPainter p(&img);
    p.setFont(grid_font_);
    p.setPen(to_qcolor(kGridColor).darker(130));
    p.drawText(img.rect(), Qt::AlignCenter, qs(text));
    p.end();
    return label_images_.emplace(text, std::move(img)).first->second;
}

void PictureArea::paint_grid(QPainter& p, const QRect& bounds) {
    if (grid_.empty()) return;
    QPen pen(to_qcolor(kGridColor), 0);
    pen.setCosmetic(true);
    p.setPen(pen);
    // Only the part of each line within the painted part is drawn: a drag repaints a band, and a
    // line across the whole picture would otherwise be walked end to end for every band.
    const QRectF area = QRectF(bounds).adjusted(-2, -2, 2, 2);
    QVarLengthArray<QLineF, 32> parts;
    for (const GridLine& g : grid_)
        if (const auto part = clipped(to_px(g.x1), to_px(g.y1), to_px(g.x2), to_px(g.y2), area)) parts.append(*part);
    p.drawLines(parts.data(), int(parts.size()));  // one call: the engine's set-up is paid once
    for (std::size_t i = 0; i < grid_.size() && i < grid_labels_.size(); ++i)
        if (grid_labels_[i].intersects(bounds)) p.drawImage(grid_labels_[i].topLeft(), grid_label_image(grid_[i].label));
}

void PictureArea::sync(QPoint offset) {
    const PictureBox& box = app_.image_window.picture;
    const QRect geo = twips_rect(box.left, box.top, box.width, box.height).translated(offset);
    if (geometry() != geo) {
        setGeometry(geo);
        if (!picture_.isNull()) settle_.start();
        update();
    }
    Overlay now = snapshot();
    if (!(now == shown_)) {
        if (!now.same_in_loupe(shown_)) ++overlay_changes_;
        const QRect dirty = dirty_rect(shown_, now);
        shown_ = std::move(now);
        if (!dirty.isEmpty()) update(dirty);
    }
    refresh_grid(false);
    RegionOutline outline = region_outline();
    if (!(outline == region_shown_)) {
        const QRect dirty = (region_shown_.region.boundingRect() | region_shown_.draft.boundingRect() |
                             outline.region.boundingRect() | outline.draft.boundingRect())
                                .toAlignedRect()
                                .adjusted(-3, -3, 3, 3);
        region_shown_ = std::move(outline);
        update(dirty & rect());
    }
    update_preview();  // the tool or the tolerance may have changed
}

PictureArea::RegionOutline PictureArea::region_outline() const {
    RegionOutline o;
    const auto shown = [this](const ImagePoint& p) {
        const ImagePoint at = to_box(app_, p.x, p.y);
        return QPointF(to_px(at.x), to_px(at.y));
    };
    for (const ImagePoint& p : app_.state.region) o.region << shown(p);
    const RegionDraft& d = app_.image_window.region_draft;
    if (!d.corners.empty()) {
        for (const ImagePoint& p : d.corners) o.draft << shown(p);
        o.draft << shown(d.pointer);
    } else if (d.held) {
        const QPointF a = shown(d.press), b = shown(d.pointer);
        o.draft << a << QPointF(b.x(), a.y()) << b << QPointF(a.x(), b.y()) << a;
    }
    return o;
}

// Dashed, in white over dark blue, so that the outline shows on light and dark pictures alike.
void PictureArea::paint_region(QPainter& p, const QRect& bounds) const {
    const RegionOutline& o = region_shown_;
    if (o.region.isEmpty() && o.draft.isEmpty()) return;
    const QRectF reach = QRectF(bounds).adjusted(-3, -3, 3, 3);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    const auto outline = [&](const QPolygonF& shape, bool closed) {
        if (shape.size() < 2 || !shape.boundingRect().intersects(reach)) return;
        for (const QPen& pen : {QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine), QPen(QColor(0, 60, 200), 1.5, Qt::DashLine)}) {
            p.setPen(pen);
            if (closed) p.drawPolygon(shape);
            else p.drawPolyline(shape);
        }
    };
    outline(o.region, true);
    outline(o.draft, false);
    p.restore();
}

void PictureArea::refresh_grid(bool due) {
    GridInputs in = grid_inputs();
    if (in == grid_inputs_) return;
    // A grid that moves repaints most of the picture. While the axes are dragged it follows them
    // at most 15 times a second: pointer events come much faster than that, and
    // the last position of a burst is drawn when the frame is due.
    if (!due && in.on && grid_inputs_.on && grid_clock_.isValid() && grid_clock_.elapsed() < kGridFrameMs) {
        if (!grid_frame_.isActive()) grid_frame_.start(int(kGridFrameMs - grid_clock_.elapsed()));
        return;
    }
    grid_clock_.restart();
    grid_inputs_ = std::move(in);
    std::vector<GridLine> lines = calibration_grid(app_);
    if (lines != grid_) {
        QRect dirty = grid_rect();
        grid_ = std::move(lines);
        grid_labels_.clear();
        for (const GridLine& g : grid_) grid_labels_.push_back(grid_label_rect(g));
        grid_drawing_ = {};
        for (std::size_t i = 0; i < grid_.size(); ++i) {
            const GridLine& g = grid_[i];
            grid_drawing_.lines.emplace_back(to_px(g.x1), to_px(g.y1), to_px(g.x2), to_px(g.y2));
            grid_drawing_.labels.push_back({grid_labels_[i].topLeft(), grid_label_image(g.label)});
        }
        dirty |= grid_rect();
        update(dirty & rect());
    }
}

bool PictureArea::scaled_copy_fits() const { return double(width()) * height() <= kMaxPicturePixels; }

const QImage& PictureArea::scaled_picture() {
    // A decode that matches the box is drawn as it is, with no second copy of the pixels.
    if (picture_.size() == size()) return picture_;
    if (scaled_.size() != size())
        scaled_ = picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
    return scaled_;
}

namespace {

// The picture as shown, as the trace reads pictures.
class ShownPixels : public PixelSource {
public:
    explicit ShownPixels(const QImage& image) : image_(image) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    std::uint32_t rgb(int x, int y) const override {
        return shown_over_white(reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y))[x]);
    }

private:
    const QImage& image_;
};

}  // namespace

void PictureArea::update_preview() {
    const auto off = [this] {
        preview_view_ = QImage();
        if (preview_shown_.isNull()) return;
        preview_shown_ = QImage();
        preview_.clear();
        update();
    };
    if (app_.state.edit_mode != kurvex::Trace || picture_.isNull() || !rect().contains(pointer_.toPoint()))
        return off();
    // The part of the box the mask covers: all of it, or when zoomed the part in view, as painted
    // at the zoom (kept while the view stays, so that the pointer's moves cost a colour pick).
    QRect part = rect();
    const QImage* shown = nullptr;
    if (zoomed()) {
        part = visible_part();
        if (part.isEmpty() || !part.contains(pointer_.toPoint())) return off();
        if (preview_view_.isNull() || preview_view_rect_ != part || preview_view_box_ != size()) {
            QImage view(part.size(), QImage::Format_RGB32);
            if (view.isNull()) return off();
            view.fill(Qt::white);
            QPainter vp(&view);
            vp.translate(-part.topLeft());
            const bool painted = paint_zoomed(vp, part);
            vp.end();
            if (!painted) return off();
            preview_view_ = std::move(view);
            preview_view_rect_ = part;
            preview_view_box_ = size();
        }
        shown = &preview_view_;
    } else {
        preview_view_ = QImage();
        shown = &scaled_picture();
        if (shown->size() != size()) return off();
    }
    if (shown->depth() != 32) return off();
    const ShownPixels pixels(*shown);
    const double tolerance = trace_tolerance(app_);
    const PickedColour colour = pick_colour(pixels, {pointer_.x() - part.x(), pointer_.y() - part.y()}, 3, tolerance);
    if (!colour.found) return off();
    if (!preview_.update(pixels, std::uint64_t(shown->cacheKey()), colour.color, colour.background, tolerance) &&
        !preview_shown_.isNull() && preview_origin_ == part.topLeft())
        return;
    preview_origin_ = part.topLeft();
    preview_shown_ = QImage(preview_.width(), preview_.height(), QImage::Format_ARGB32_Premultiplied);
    preview_shown_.fill(Qt::transparent);
    const QRgb mark = qPremultiply(qRgba(255, 0, 255, 140));
    for (int y = 0; y < preview_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(preview_shown_.scanLine(y));
        const std::uint8_t* m = &preview_.mask()[std::size_t(y) * std::size_t(preview_.width())];
        for (int x = 0; x < preview_.width(); ++x)
            if (m[x]) line[x] = mark;
    }
    update();
}

QRect PictureArea::visible_part() const {
    QRect r = rect();
    QPoint offset;  // this widget's origin in the ancestor reached so far
    for (const QWidget* w = this; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        r &= w->parentWidget()->rect().translated(-offset);
    }
    return r;
}

bool PictureArea::zoomed() const {
    // A box the fitted copy shows sharply is painted from it; a larger one that shows only in part
    // (zoomed in, or a window made smaller than the box) is read in bands.
    if (picture_.isNull() || own_size_.isEmpty() || !isVisible()) return false;
    if (picture_.width() >= width() && picture_.height() >= height()) return false;
    return visible_part() != rect();
}

bool PictureArea::zoomed_past_own_size() const {
    return zoomed() && width() >= own_size_.width() && height() >= own_size_.height();
}

double PictureArea::level_scale() const {
    const double pixels = double(own_size_.width()) * own_size_.height();
    return 1.0 / std::max(2.0, std::ceil(std::sqrt(pixels / kLevelPixels)));
}

bool PictureArea::paint_zoomed(QPainter& p, const QRect& bounds) {
    if (!zoomed()) return false;
    // Own pixels per box pixel; the band holds them at the box's scale, at most at their own size.
    const double fx = double(own_size_.width()) / width(), fy = double(own_size_.height()) / height();
    const double scale = std::min(1.0, 1 / std::max(fx, fy));
    const QRectF source(bounds.x() * fx, bounds.y() * fy, bounds.width() * fx, bounds.height() * fy);
    const QRect picture(QPoint(0, 0), own_size_);
    const QRect need = source.toAlignedRect() & picture;
    if (need.isEmpty()) return false;
    if (scale == 1.0 && tiles_) {
        // At the picture's own pixels with its planes held: the part painted is put together from
        // the colours kept in tiles (a scroll step's strip makes a few new ones at most), and
        // drawn as a band would be.
        QImage part(need.size(), QImage::Format_RGB32);
        if (part.isNull()) return false;  // no memory for the part: the fitted picture is shown instead
        tiles_->copy(need.x(), need.y(), need.width(), need.height(), reinterpret_cast<std::uint32_t*>(part.bits()),
                     part.bytesPerLine() / 4);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, settle_.isActive());
        p.drawImage(QRectF(bounds), part, source.translated(-need.topLeft()));
        p.restore();
        return true;
    }
    if (scale == 1.0) level_.release();
    const bool from_level = keeps_level_ && scale < 1 && scale <= level_scale();
    if (!zoom_band_.holds(need, scale) && from_level && (!level_.empty() || !settle_.isActive())) {
        // Made from the kept level at once, even while the zoom is still changing: the visible
        // part and a quarter of it again on every side (a scroll step beyond makes another).
        const QRect visible = visible_part();
        const QRect seen =
            QRectF(visible.x() * fx, visible.y() * fy, visible.width() * fx, visible.height() * fy).toAlignedRect() | need;
        const int margin = std::max(seen.width(), seen.height()) / 4;
        if (level_.empty() && !level_.cover(picture, level_scale(), 0)) band_failed(level_);
        if (!level_.empty() && !zoom_band_.make_from(level_, seen & picture, scale, margin)) return false;
    }
    if (!zoom_band_.holds(need, scale)) {
        if (settle_.isActive()) {
            // While the zoom is still changing, a band read at another scale is stretched as it
            // is; the settled box reads one at its own scale.
            if (zoom_band_.empty() || !zoom_band_.rect().contains(need)) return false;
        } else {
            // The visible part and, every side, as much again as the budget allows, at least
            // 1024 own pixels: scroll steps copy from the band until they leave it.
            const QRect visible = visible_part();
            const QRect seen = QRectF(visible.x() * fx, visible.y() * fy, visible.width() * fx, visible.height() * fy)
                                   .toAlignedRect() |
                               need;
            const int margin = std::max({1024, seen.width(), seen.height()});
            if (!zoom_band_.cover(seen & picture, scale, margin)) {
                band_failed(zoom_band_);
                return false;
            }
        }
    }
    p.save();
    // Past the picture's own size each own pixel shows as a block, so that a click can be placed
    // on the pixel wanted; below it the band is drawn smoothly.
    p.setRenderHint(QPainter::SmoothPixmapTransform, zoom_band_.scale() < 1 || settle_.isActive());
    zoom_band_.draw(p, QRectF(bounds), source);
    p.restore();
    return true;
}

void PictureArea::paint_contents(QPainter& p, const QRect& bounds) {
    // Only what meets the part being painted is drawn: a drag repaints a narrow band, and the
    // colour readout paints a single pixel.
    bool layered = false;
    if (picture_.isNull()) {
        p.fillRect(bounds, Qt::white);
    } else if (paint_zoomed(p, bounds)) {
    } else if (picture_.size() != size() && scaled_.size() != size() && (settle_.isActive() || !scaled_copy_fits())) {
        // Stretched on the fly while the box is resized, and always for a box too large to keep a
        // scaled copy of: only the part being painted is scaled.
        const double sx = double(picture_.width()) / std::max(1, width());
        const double sy = double(picture_.height()) / std::max(1, height());
        const QRectF source(bounds.x() * sx, bounds.y() * sy, bounds.width() * sx, bounds.height() * sy);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, !settle_.isActive());
        p.drawImage(QRectF(bounds), picture_, source);
        p.restore();
    } else if (!grid_.empty() && scaled_copy_fits()) {
        // The picture with the grid over it, kept while the grid is on.
        p.drawImage(bounds.topLeft(), grid_layer_.image(scaled_picture(), grid_drawing_), bounds);
        layered = true;
    } else {
        p.drawImage(bounds.topLeft(), scaled_picture(), bounds);
    }
    if (!layered) grid_layer_.clear();  // its pixels are only kept while they are being shown
    if (!preview_shown_.isNull() && !reading_colour_) {
        const QRect part = QRect(preview_origin_, preview_shown_.size()) & bounds;
        if (!part.isEmpty()) p.drawImage(part.topLeft(), preview_shown_, part.translated(-preview_origin_));
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    if (!layered) paint_grid(p, bounds);  // over the picture, under the curve and the markers
    for (const Segment& s : shown_.drawing) {
        if (!segment_rect(s).intersects(bounds)) continue;
        p.setPen(QPen(to_qcolor(s.color), 1));
        draw_segment(p, s.x1, s.y1, s.x2, s.y2, rect());
    }
    auto shape = [&](const Shape& m) {
        if (m.visible && shape_rect(m).intersects(bounds)) draw_shape(p, m);
    };
    // The markers sit where the 50-twip squares always sat: the centre of the box around the point.
    shown_.for_each_error_bar([&](double x1, double y1, double x2, double y2, const SeriesLook& look) {
        if (!QRectF(QPointF(to_px(std::min(x1, x2)), to_px(std::min(y1, y2))),
                    QPointF(to_px(std::max(x1, x2)), to_px(std::max(y1, y2))))
                 .adjusted(-4, -4, 4, 4)
                 .intersects(bounds))
            return;
        QColor colour = to_qcolor(look.color);
        if (look.dimmed) colour.setAlpha(110);
        p.setPen(QPen(colour, 1));
        draw_segment(p, x1, y1, x2, y2, rect());
        // A cap across the whisker's end, three pixels each way.
        const QPointF a(to_px(x1), to_px(y1)), b(to_px(x2), to_px(y2));
        const QPointF d = b - a;
        const double n = std::hypot(d.x(), d.y());
        if (n > 0) {
            const QPointF across(-d.y() / n * 3, d.x() / n * 3);
            p.drawLine(b - across, b + across);
        }
    }, [&](std::size_t i) { return cells_of(i).error_bars; });
    for_each_marker_in(bounds, [&](double x, double y, const SeriesLook& look) {
        const QRectF box = shape_px(Shape{float(x - look.size / 2), float(y - look.size / 2), look.size, look.size});
        if (look.shape == MarkerShape::Square && look.size == kPointMarkerSize)
            draw_point_marker(p, box.center(), to_px(look.size), look);
        else
            draw_marker_sprite(p, box.center(), look);
    });
    // Control markers use pen OR NOT screen, so that they show on light and dark pictures alike.
    p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
    for (const Shape& m : shown_.controls) shape(m);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const Line* l : {&shown_.line_x, &shown_.line_y, &shown_.line_d})
        if (l->visible && line_rect(*l).intersects(bounds)) draw_line(p, *l, rect());
    // The selected point: a light-magenta square around its marker, as a control point under
    // the pointer is highlighted.
    if (shown_.selected >= 0 && std::size_t(shown_.selected) < shown_.series.current().points.size()) {
        const SeriesPoint& s = shown_.series.current().points[std::size_t(shown_.selected)];
        Shape ring;
        ring.left = float(s.x * shown_.scale.x - 60);
        ring.top = float(s.y * shown_.scale.y - 60);
        ring.width = ring.height = 120;
        ring.visible = true;
        ring.border_color = palette::light_magenta;
        shape(ring);
    }
    shape(shown_.cursor);
    if (!reading_colour_) paint_region(p, bounds);
}

void PictureArea::draw_marker_sprite(QPainter& p, QPointF centre, const SeriesLook& look) {
    // The marker drawn once into an image a few pixels larger, its centre on a pixel's centre; the
    // copy lands on the pixel nearest the marker's own centre.
    const double size = to_px(look.size);
    const int side = int(std::ceil(size)) + 3;
    const std::uint64_t key = (std::uint64_t(look.color) << 24) | (std::uint64_t(look.shape) << 16) |
                              (std::uint64_t(look.dimmed) << 15) | std::uint64_t(side & 0x7fff);
    auto found = marker_sprites_.find(key);
    if (found == marker_sprites_.end()) {
        if (marker_sprites_.size() > 256) marker_sprites_.clear();
        QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter sp(&sprite);
        draw_point_marker(sp, QPointF(side / 2 + 0.5, side / 2 + 0.5), size, look);
        sp.end();
        found = marker_sprites_.emplace(key, std::move(sprite)).first;
    }
    p.drawImage(QPoint(int(std::floor(centre.x())) - side / 2, int(std::floor(centre.y())) - side / 2), found->second);
}

void PictureArea::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    paint_contents(p, event->rect());
}

std::optional<QColor> PictureArea::color_at_px(int x, int y) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return std::nullopt;
    QImage one(1, 1, QImage::Format_RGB32);
    QPainter p(&one);
    p.translate(-x, -y);
    // The colour readout reads the picture, not the preview marked over it.
    reading_colour_ = true;
    paint_contents(p, QRect(x, y, 1, 1));
    reading_colour_ = false;
    p.end();
    return one.pixelColor(0, 0);
}

void PictureArea::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (mouse_buttons(e->button()) == 0) return;  // back, forward and other extra buttons
    if (on_press) on_press(mouse_buttons(e->button()), key_shift(e->modifiers()), to_twips(e->position().x()), to_twips(e->position().y()));
}

void PictureArea::mouseMoveEvent(QMouseEvent* e) {
    // The loupe learns where the pointer is first, so that the repaint the handler causes shows it
    // there once.
    if (on_hover) on_hover(e->position());
    pointer_ = e->position();
    update_preview();
    if (on_move) on_move(mouse_buttons(e->buttons()), key_shift(e->modifiers()), to_twips(e->position().x()), to_twips(e->position().y()));
}

void PictureArea::mouseReleaseEvent(QMouseEvent* e) {
    if (mouse_buttons(e->button()) == 0) return;
    if (on_release) on_release(mouse_buttons(e->button()), key_shift(e->modifiers()), to_twips(e->position().x()), to_twips(e->position().y()));
}

void PictureArea::wheelEvent(QWheelEvent* e) {
    // Ctrl with the wheel zooms about the pointer; the wheel alone scrolls the image window.
    if (!(e->modifiers() & Qt::ControlModifier) || !on_zoom) {
        e->ignore();
        return;
    }
    // Ctrl+wheel belongs to the zoom whatever the turn: a part of a notch must not scroll instead.
    e->accept();
    const int steps = wheel_steps_.take(e->angleDelta().y());
    if (steps != 0)
        on_zoom(std::pow(kZoomStep, steps), to_twips(e->position().x()), to_twips(e->position().y()));
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent* e) {
    // The first click's press and release have been handled; the second press is the double click.
    if (on_double_click) on_double_click();
    e->accept();
}

void PictureArea::keyPressEvent(QKeyEvent* e) {
    int code = 0;
    switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: code = 9; break;  // Shift+Tab arrives as Backtab
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 13; break;
        case Qt::Key_Left: code = 37; break;
        case Qt::Key_Up: code = 38; break;
        case Qt::Key_Right: code = 39; break;
        case Qt::Key_Down: code = 40; break;
        case Qt::Key_Delete: code = 46; break;
        default:
            // Letters and digits keep their codes; every other key only shows the marker.
            if ((e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) || (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9))
                code = e->key();
            break;
    }
    if (on_key) on_key(code, key_shift(e->modifiers()));
}

void PictureArea::leaveEvent(QEvent* e) {
    pointer_ = {-1, -1};
    update_preview();
    if (on_leave) on_leave();
    QWidget::leaveEvent(e);
}

void PictureArea::paint_loupe(QImage& img, const Loupe& l) {
    const QRect square(0, 0, kLoupeSide, kLoupeSide);
    // Pixels are written straight into the image where that is plain (the picture's own pixels
    // from the planes, the cross-hair and the frame): Qt's raster engine hands a fill or blit of
    // more than 96 rows to its thread pool, which costs more than the loupe's whole drawing. A
    // painter is made only for what needs one.
    const auto fill = [&](QRect r, QRgb colour) {
        r &= square;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)) + r.x(), r.width(), colour);
    };
    std::optional<QPainter> painter;
    const auto p = [&]() -> QPainter& {
        if (!painter) {
            painter.emplace(&img);
            painter->setRenderHint(QPainter::Antialiasing, false);
        }
        return *painter;
    };
    const QRgb grey = qRgb(128, 128, 128);  // beyond the picture's edges
    if (l.source.empty() || picture_.isNull()) {
        fill(square, grey);
    } else {
        const QRect need(int(l.source.x), int(l.source.y), int(l.source.width), int(l.source.height));
        const QRectF target(l.own_to_loupe_x(double(need.x())), l.own_to_loupe_y(double(need.y())),
                            need.width() * kLoupeZoom, need.height() * kLoupeZoom);
        // The own pixels: from the planes, when held (a few thousand pixels, whose colours were
        // mostly made for an earlier loupe nearby); else from the zoomed view's band when it holds
        // them at their own size; else from the loupe's band, read around the spot once and kept
        // while the pointer stays in it; from the fitted copy, enlarged, only when the file
        // cannot be read again.
        if (tiles_ && QRect(QPoint(0, 0), own_size_).contains(need)) {
            // Each own pixel repeated into a block of 4 x 4, then the rows that show copied in.
            constexpr int z = int(kLoupeZoom);
            const QSize enlarged = need.size() * z;
            if (loupe_pixels_.width() < enlarged.width() || loupe_pixels_.height() < enlarged.height())
                loupe_pixels_ = QImage(enlarged.expandedTo(loupe_pixels_.size()), QImage::Format_RGB32);
            tiles_->copy(need.x(), need.y(), need.width(), need.height(),
                         reinterpret_cast<std::uint32_t*>(loupe_pixels_.bits()), loupe_pixels_.bytesPerLine() / 4, z);
            const QPoint at(int(std::lround(target.x())), int(std::lround(target.y())));
            const QRect shown = QRect(at, enlarged) & square;
            if (shown != square) fill(square, grey);
            for (int y = shown.top(); y <= shown.bottom(); ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(loupe_pixels_.constScanLine(y - at.y())) + (shown.x() - at.x());
                std::copy(from, from + shown.width(), reinterpret_cast<QRgb*>(img.scanLine(y)) + shown.x());
            }
        } else {
            p().fillRect(square, grey);
            if (zoom_band_.holds(need, 1.0)) {
                zoom_band_.draw(p(), target, QRectF(need));
            } else if (loupe_band_.cover_from_lattice(need, 1.0, kLoupeBandStep)) {
                loupe_band_.draw(p(), target, QRectF(need));
            } else {
                band_failed(loupe_band_);
                const double kx = double(picture_.width()) / own_size_.width(),
                             ky = double(picture_.height()) / own_size_.height();
                p().drawImage(target, picture_, QRectF(need.x() * kx, need.y() * ky, need.width() * kx, need.height() * ky));
            }
        }
    }
    // The curve, the axes and the markers where they lie over those pixels; markers keep their
    // size on the screen.
    const auto at = [&](double x, double y) { return QPointF(l.to_loupe_x(x), l.to_loupe_y(y)); };
    const QRectF near = QRectF(square).adjusted(-kLoupeSide, -kLoupeSide, kLoupeSide, kLoupeSide);
    const auto segment = [&](QColor colour, double x1, double y1, double x2, double y2) {
        const QPointF a = at(x1, y1), b = at(x2, y2);
        if (const auto part = clipped(a.x(), a.y(), b.x(), b.y(), near)) {
            p().setPen(QPen(colour, 1));
            p().drawLine(*part);
        }
    };
    for (const Segment& s : shown_.drawing) segment(to_qcolor(s.color), s.x1, s.y1, s.x2, s.y2);
    const auto shape = [&](const Shape& m, QPainter::CompositionMode mode) {
        if (!m.visible) return;
        const QPointF c = at(m.left + m.width / 2.0, m.top + m.height / 2.0);
        if (!near.contains(c)) return;
        const double w = to_px(m.width), h = to_px(m.height);
        p().setCompositionMode(mode);
        p().setPen(QPen(to_qcolor(m.border_color), 1));
        p().setBrush(m.filled ? QBrush(to_qcolor(m.fill_color)) : Qt::NoBrush);
        const QRectF r(c.x() - w / 2 + 0.5, c.y() - h / 2 + 0.5, w - 1, h - 1);
        if (m.form == kCircle)
            p().drawEllipse(r);
        else
            p().drawRect(r);
        p().setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    shown_.for_each_point_marker([&](double x, double y, const SeriesLook& look) {
        const QPointF c = at(x, y);
        if (near.contains(c)) draw_point_marker(p(), c, to_px(look.size), look);
    });
    for (const Shape& m : shown_.controls) shape(m, QPainter::RasterOp_SourceOrNotDestination);
    for (const Line* line : {&shown_.line_x, &shown_.line_y, &shown_.line_d})
        if (line->visible) segment(to_qcolor(line->color), line->X1, line->Y1, line->X2, line->Y2);
    painter.reset();  // what it drew is in the image before the pixels below go over it
    // The cross-hair through the spot, open at the centre so that the pixel under it shows: a red
    // line with a pale edge beside it.
    constexpr int c = kLoupeSide / 2, gap = 6, arm = c - gap;
    for (const auto& [colour, d] : {std::pair{qRgb(255, 255, 255), 1}, std::pair{qRgb(220, 0, 0), 0}}) {
        fill(QRect(c + d, 0, 1, arm), colour);
        fill(QRect(c + d, c + gap, 1, kLoupeSide - c - gap), colour);
        fill(QRect(0, c + d, arm, 1), colour);
        fill(QRect(c + gap, c + d, kLoupeSide - c - gap, 1), colour);
    }
    // The frame.
    const QRgb frame = qRgb(40, 40, 40);
    fill(QRect(0, 0, kLoupeSide, 1), frame);
    fill(QRect(0, kLoupeSide - 1, kLoupeSide, 1), frame);
    fill(QRect(0, 0, 1, kLoupeSide), frame);
    fill(QRect(kLoupeSide - 1, 0, 1, kLoupeSide), frame);
}

bool PictureArea::focusNextPrevChild(bool) { return false; }  // Tab belongs to the picture's handles

bool PictureArea::event(QEvent* e) {
    // Ctrl+Tab and Ctrl+Shift+Tab leave the picture, as they leave a text box that takes Tab.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && (k->modifiers() & Qt::ControlModifier)) {
            const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(!back);
            return true;
        }
    }
    return QWidget::event(e);
}

void PictureArea::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    const Qt::FocusReason r = e->reason();
    if ((r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason) &&
        on_keyboard_focus)
        on_keyboard_focus();
}

}  // namespace kurvex::qt
