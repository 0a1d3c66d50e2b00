#pragma once
// The picture area: the picture scaled to the box, the drawing layer, the markers, the overlay
// lines and the cursor marker, painted from the core's models.
#include <QImage>
#include <QPolygonF>
#include <map>
#include <QPainter>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "workspace/trace_preview.h"
#include "decode/picture.h"
#include "qt/grid_layer.h"
#include "qt/picture_band.h"
#include "state/calibration_grid.h"
#include "model/app.h"
#include "model/frame.h"
#include "model/units.h"
#include "workspace/magnifier.h"
#include "workspace/markers_tables.h"
#include "workspace/zoom.h"

namespace kurvex::qt {

class PictureArea : public QWidget {
    Q_OBJECT
public:
    explicit PictureArea(App& app, QWidget* parent = nullptr);
    ~PictureArea() override;

    // The decoded picture, possibly decoded smaller than its own size; path and own size let the
    // area decode again, larger, when the box grows past what was decoded, as long as the file is
    // still the one read (identity).
    void set_picture(const QImage& image, const QString& path = {}, QSize own_size = {},
                     const decode::FileIdentity& identity = {});
    void clear_picture();
    bool has_picture() const { return !picture_.isNull(); }
    QSize picture_decoded_size() const { return picture_.size(); }

    // Repaints what changed in the models since the last call. `offset` moves the box's place in
    // the image window into the parent's coordinates.
    void sync(QPoint offset = {});

    // The colour of the area as drawn at a pixel position, or nothing outside it.
    std::optional<QColor> color_at_px(int x, int y);

    // The loupe's content, in loupe pixels: the picture's own pixels around the spot, the curve,
    // the markers and the axes, and the cross-hair on the spot, into the top left kLoupeSide x
    // kLoupeSide pixels of a 32-bit image (opaque pixels, so RGB32 or premultiplied ARGB32).
    void paint_loupe(QImage& image, const Loupe& loupe);
    // Whether the box is larger than the part of it that can be seen: then only that part (and a
    // margin) is read from the file, at the scale shown.
    bool zoomed() const;
    // Zoomed to the picture's own pixels or beyond: the view shows each own pixel as a block.
    bool zoomed_past_own_size() const;
    // The part of the box that can be seen in the image window, in the box's pixels.
    QRect visible_part() const;
    // Where the Trace tool's preview marks pixels over the box: nothing while it is off.
    QRect preview_rect() const { return preview_shown_.isNull() ? QRect() : QRect(preview_origin_, preview_shown_.size()); }
    // Counts the changes of the markers, lines and curve drawn over the picture (the pointer's own
    // marker aside, which the loupe does not show).
    int overlay_changes() const { return overlay_changes_; }
    const PictureBand& zoom_band() const { return zoom_band_; }
    const PictureBand& loupe_band() const { return loupe_band_; }
    const PictureBand& level() const { return level_; }
    // Without it, every zoom step below the picture's own pixels reads its band from the file (a
    // bench's reference).
    void keep_level(bool on) {
        keeps_level_ = on;
        if (!on) level_.release();
    }
    // While the loupe is on, or the view zoomed past the picture's own size, a JPEG's own planes
    // are held (read once, in the background, about as long as a decode), so that the loupe is
    // ready at once wherever the pointer goes, and what a zoomed view scrolls into is made from
    // them (in tiles) rather than decoded. They are let go when neither is the case any more.
    void hold_planes(bool on);
    const std::shared_ptr<const decode::PicturePlanes>& planes() const { return planes_; }
    const decode::RgbTiles* tiles() const { return tiles_.get(); }

    // Called for every pointer and key event, with positions in twips.
    std::function<void(int button, int shift, float x, float y)> on_press, on_move, on_release;
    std::function<void(int key_code, int shift)> on_key;
    std::function<void()> on_double_click;
    // The focus came to the picture by the keyboard (Tab, a shortcut), not by a click.
    std::function<void()> on_keyboard_focus;
    // Ctrl+wheel: zoom by `factor` about a position in twips.
    std::function<void(double factor, float x, float y)> on_zoom;
    // The pointer over the box (pixels) and its leaving the box, for the loupe.
    std::function<void(QPointF pos)> on_hover;
    std::function<void()> on_leave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct Overlay {
        Line line_x, line_y, line_d;
        Shape cursor;
        std::array<Shape, 41> controls;
        std::vector<Segment> drawing;
        // The digitized points, kept in the frame and drawn through the scale, with each series' look.
        SeriesSet series;
        FrameScale scale;
        std::vector<SeriesLook> looks;
        AxisTransform transform;  // where error bars end
        long selected = -1;       // the selected point of the current series
        bool operator==(const Overlay& o) const {
            return same_in_loupe(o) && cursor == o.cursor;
        }
        // The same but for the pointer's own marker: what the loupe draws.
        bool same_in_loupe(const Overlay& o) const {
            return line_x == o.line_x && line_y == o.line_y && line_d == o.line_d && controls == o.controls &&
                   drawing == o.drawing && scale.x == o.scale.x && scale.y == o.scale.y && looks == o.looks &&
                   series == o.series && transform == o.transform && selected == o.selected;
        }
        // Calls f(centre x, centre y in box twips, look) for every marker shown, the series being
        // edited last so that its markers lie on top.
        template <class F>
        void for_each_point_marker(F f) const;
        // Calls f(x1, y1, x2, y2 in box twips, look) for every whisker of an error bar shown.
        template <class F, class Which = bool (*)(std::size_t)>
        void for_each_error_bar(F f, Which which = [](std::size_t) { return true; }) const;
    };
    Overlay snapshot() const;
    // Where the points of a series lie, in a grid of cells over the frame, so that a repaint of a
    // small part (a point dragged) reads only the points there. Kept while the series is the same
    // value; a series whose points changed in place (a point dragged) moves only those points
    // between cells, any other change sorts it into cells again when it is next painted.
    struct SeriesCells {
        std::shared_ptr<const Series> series;
        double cell_w = 1, cell_h = 1;
        int columns = 0, rows = 0;
        std::vector<std::vector<std::uint32_t>> cells;
        bool error_bars = false;  // whether any point of the series has one
    };
    std::vector<SeriesCells> cells_;
    const SeriesCells& cells_of(std::size_t i);
    // Markers other than the first series' small squares, drawn from small images made once for
    // each look: a part repainted where thousands of them lie costs a copy each.
    std::map<std::uint64_t, QImage> marker_sprites_;
    void draw_marker_sprite(QPainter& p, QPointF centre, const SeriesLook& look);
    // Calls f(centre x, centre y in box twips, look) for every marker shown that may reach into
    // `bounds` (pixels), the series being edited last.
    template <class F>
    void for_each_marker_in(const QRect& bounds, F f);
    QRect dirty_rect(const Overlay& a, const Overlay& b) const;
    // Around the markers of the points that moved, came or went between two overlays.
    static QRect points_dirty_rect(const Overlay& a, const Overlay& b);
    const QImage& scaled_picture();
    bool scaled_copy_fits() const;
    // The most pixels a decode or a scaled copy of the picture may hold (64 MB in 32 bits).
    static constexpr double kMaxPicturePixels = 4096.0 * 4096.0;
    void paint_contents(QPainter& p, const QRect& bounds);
    bool paint_zoomed(QPainter& p, const QRect& bounds);
    void decode_again_if_grown();
    void tell_file_changed();
    void band_failed(const PictureBand& band);
    // The calibration grid is computed again only when what it depends on changed.
    struct GridInputs {
        bool on = false;
        Line line_x, line_y;
        std::array<std::string, 4> values;
        std::array<int, 2> logs{};
        float width = 0, height = 0;
        bool operator==(const GridInputs&) const = default;
    };
    GridInputs grid_inputs() const;
    QRect grid_rect() const;
    QRect grid_label_rect(const GridLine& g);
    const QImage& grid_label_image(const std::string& text);
    void paint_grid(QPainter& p, const QRect& bounds);
    void refresh_grid(bool due);

    // The Trace tool's preview: the pixels that the colour under the pointer and the tolerance
    // select, marked over the picture as shown, at any zoom (zoomed in, over the part in view).
    // The mask is made again only when the colour, the tolerance or the picture or part shown
    // changes; moving along one curve costs a colour pick.
    void update_preview();
    TracePreview preview_;
    QImage preview_shown_;
    QPoint preview_origin_;  // where preview_shown_ lies on the box
    // Zoomed in: the part of the box in view as painted, which the mask is made from.
    QImage preview_view_;
    QRect preview_view_rect_;
    QSize preview_view_box_;
    QPointF pointer_{-1, -1};
    bool reading_colour_ = false;

    // The region Trace and Markers look inside, and the one being drawn, as outlines in pixels of
    // the box: repainted when either changes.
    struct RegionOutline {
        QPolygonF region;  // closed
        QPolygonF draft;   // open: the corners so far and the pointer, or a dragged rectangle
        bool operator==(const RegionOutline&) const = default;
    };
    RegionOutline region_outline() const;
    void paint_region(QPainter& p, const QRect& bounds) const;
    RegionOutline region_shown_;

    App& app_;
    WheelSteps wheel_steps_;
    QImage picture_;
    QImage scaled_;  // the picture scaled to the box when the decode did not match it exactly
    // A zoomed box is painted from a band of the picture around the visible part, at the scale
    // shown; the loupe from a band at the picture's own pixels (the zoomed one when it is that).
    PictureBand zoom_band_, loupe_band_;
    // The whole picture at 1 / k of its own size in at most kLevelPixels, read at the first zoom
    // step below its own pixels and kept: a step at or below its scale makes its band from it,
    // at once, and reads no file. Let go of past the picture's own pixels.
    PictureBand level_;
    static constexpr double kLevelPixels = 7.0 * 1024 * 1024;  // 28 MB in 32 bits
    double level_scale() const;
    bool keeps_level_ = true;
    // The loupe's bands are squares of twice this many own pixels a side (16 MB in 32 bits).
    static constexpr int kLoupeBandStep = 1024;
    QImage loupe_pixels_;  // the loupe's own pixels from the tiles, enlarged
    // At most this much for the planes: 6000 x 4500 pixels at the usual 4:2:0 take 40 MB, and
    // a zoomed view's band (32 MB) beside them stays within 100 MB. Larger pictures decode bands.
    static constexpr std::size_t kMaxPlanesBytes = std::size_t(64) << 20;
    void read_planes_if_wanted();
    void planes_read(int generation, std::shared_ptr<decode::PicturePlanes> planes);
    std::shared_ptr<const decode::PicturePlanes> planes_;
    void drop_planes();
    // The picture's colours, made from the planes once for each tile and kept for the tiles used
    // last (4 MB at most): the loupe moving about an area, and a view zoomed past the picture's
    // own size scrolling about, copy colours already made.
    std::unique_ptr<decode::RgbTiles> tiles_;
    bool want_planes_ = false;
    bool planes_tried_ = false;  // for this picture: none are read again after a read gave none
    int planes_generation_ = 0;  // counts pictures, so that a late read of an old one is dropped
    std::thread planes_reader_;
    QString path_;
    QSize own_size_;
    decode::FileIdentity identity_;
    bool told_file_changed_ = false;
    // While the box is being resized the picture is stretched as it is; a moment after the last
    // change it is scaled smoothly, or decoded again when the box grew past the decode.
    QTimer settle_;
    Overlay shown_;
    int overlay_changes_ = 0;
    QSize shown_size_;
    QFont grid_font_;
    GridInputs grid_inputs_;
    // The grid follows a drag at most 15 times a second: each of its moves repaints the whole
    // picture, and at this pace a drag step with the grid on costs little more than one without.
    static constexpr qint64 kGridFrameMs = 66;
    QElapsedTimer grid_clock_;
    QTimer grid_frame_;
    std::vector<GridLine> grid_;
    std::vector<QRect> grid_labels_;
    GridDrawing grid_drawing_;
    GridLayer grid_layer_;
    std::map<std::string, QImage> label_images_;
};

template <class F>
void PictureArea::Overlay::for_each_point_marker(F f) const {
    const std::size_t current = series.current_index();
    const auto one = [&](std::size_t i) {
        const Series& s = series[i];
        if (!s.shown || i >= looks.size()) return;
        const SeriesLook& look = looks[i];
        s.points.for_each([&](const SeriesPoint& p) {
            if (!p.marker_hidden) f(p.x * scale.x, p.y * scale.y, look);
        });
    };
    for (std::size_t i = 0; i < series.count(); ++i)
        if (i != current) one(i);
    one(current);
}

template <class F, class Which>
void PictureArea::Overlay::for_each_error_bar(F f, Which which) const {
    for (std::size_t i = 0; i < series.count() && i < looks.size(); ++i) {
        const Series& s = series[i];
        if (!s.shown || !which(i)) continue;
        s.points.for_each([&](const SeriesPoint& p) {
            if (!p.errors.any() || p.marker_hidden) return;
            const GraphPoint g = image_to_graph(transform, p.x, p.y);
            const auto whisker = [&](ErrorValues::Side side, double dx, double dy) {
                const auto e = p.errors.get(side);
                if (!e) return;
                if (const auto end = graph_to_image(transform, g.X + dx * *e, g.Y + dy * *e))
                    f(p.x * scale.x, p.y * scale.y, end->x * scale.x, end->y * scale.y, looks[i]);
            };
            whisker(ErrorValues::XMinus, -1, 0);
            whisker(ErrorValues::XPlus, 1, 0);
            whisker(ErrorValues::YMinus, 0, -1);
            whisker(ErrorValues::YPlus, 0, 1);
        });
    }
}

template <class F>
void PictureArea::for_each_marker_in(const QRect& bounds, F f) {
    const Overlay& o = shown_;
    if (!(o.scale.x > 0) || !(o.scale.y > 0)) return;
    // The part in frame twips, widened by a marker's half and its pen.
    const double margin = kLargePointMarkerSize / 2 + 4 * kTwipsPerPixel;
    const double left = (bounds.left() * kTwipsPerPixel - margin) / o.scale.x;
    const double right = ((bounds.right() + 1) * kTwipsPerPixel + margin) / o.scale.x;
    const double top = (bounds.top() * kTwipsPerPixel - margin) / o.scale.y;
    const double bottom = ((bounds.bottom() + 1) * kTwipsPerPixel + margin) / o.scale.y;
    const std::size_t current = o.series.current_index();
    const auto one = [&](std::size_t i) {
        const Series& s = o.series[i];
        if (!s.shown || i >= o.looks.size()) return;
        const SeriesCells& c = cells_of(i);
        const auto column = [&](double x) { return std::clamp(int(std::floor(x / c.cell_w)), 0, c.columns - 1); };
        const auto row = [&](double y) { return std::clamp(int(std::floor(y / c.cell_h)), 0, c.rows - 1); };
        for (int r = row(top); r <= row(bottom); ++r)
            for (int col = column(left); col <= column(right); ++col)
                for (std::uint32_t k : c.cells[std::size_t(r * c.columns + col)]) {
                    const SeriesPoint& p = s.points[k];
                    if (p.marker_hidden || p.x < left || p.x > right || p.y < top || p.y > bottom) continue;
                    f(p.x * o.scale.x, p.y * o.scale.y, o.looks[i]);
                }
    };
    for (std::size_t i = 0; i < o.series.count(); ++i)
        if (i != current) one(i);
    one(current);
}

}  // namespace kurvex::qt
