#pragma once
// Data series: the document's points, in as many named series as a figure has curves or groups.
// A series and the runs of its points are shared between the document and its undo steps: an edit
// copies only the series and the run of points it changes, so a long history over a large
// project stays small.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/color.h"

namespace kurvex {

enum class MarkerShape : int { Square, Circle, Triangle, Cross, Diamond };
inline constexpr int kMarkerShapeCount = 5;

// The error bars of a point in graph units, as a figure gives them (mean - SD .. mean + SD): each
// absent unless given.
struct ErrorValues {
    enum Side : int { XMinus = 0, XPlus = 1, YMinus = 2, YPlus = 3 };
    std::optional<double> get(Side side) const {
        if (!(given & (1u << side))) return std::nullopt;
        return value[std::size_t(side)];
    }
    void set(Side side, std::optional<double> v) {
        if (v) {
            value[std::size_t(side)] = *v;
            given = static_cast<unsigned char>(given | (1u << side));
        } else {
            value[std::size_t(side)] = 0;
            given = static_cast<unsigned char>(given & ~(1u << side));
        }
    }
    bool any() const { return given != 0; }
    bool operator==(const ErrorValues&) const = default;

    std::array<double, 4> value{};
    unsigned char given = 0;
};

struct SeriesPoint {
    // A place in the document's frame (twips). A click gives a single-precision place; a vertex
    // read off a PDF page's drawing keeps its full precision.
    double x = 0, y = 0;
    ErrorValues errors;
    std::string label;  // a bar's or a category's name; empty when none
    // The point's coordinates as its table row shows them, written by the command that wrote the
    // row (an added point, Recal, an opened project): digitize.txt writes them as shown.
    std::string x_text, y_text;
    // Hidden by the "Digitized points" switch of the preferences when it was applied; a point
    // added after shows whatever the switch says, as it always has.
    bool marker_hidden = false;
    bool operator==(const SeriesPoint&) const = default;
};

// The points of a series in their order, held in runs that copies share: a copy costs a pointer a
// run, and a change copies the one run it touches.
class PointList {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const SeriesPoint& operator[](std::size_t i) const;
    const SeriesPoint& back() const { return (*this)[size_ - 1]; }

    void push_back(SeriesPoint point);
    void set(std::size_t i, SeriesPoint point);
    void insert(std::size_t i, SeriesPoint point);
    void erase(std::size_t i);
    void clear();

    // Calls f(point) for every point in order, without an index lookup each.
    template <class F>
    void for_each(F f) const {
        for (const auto& run : runs_)
            for (const SeriesPoint& p : *run) f(p);
    }

    // Calls f(index, mine, theirs) for the points of two lists of one size that may differ: the
    // runs both share are passed over whole, so comparing a list with its copy after one change
    // reads one run.
    template <class F>
    void for_each_pair(const PointList& other, F f) const {
        if (size_ != other.size_) return;
        if (starts_ == other.starts_) {
            for (std::size_t r = 0; r < runs_.size(); ++r) {
                if (runs_[r] == other.runs_[r]) continue;
                const Run &a = *runs_[r], &b = *other.runs_[r];
                for (std::size_t k = 0; k < a.size(); ++k) f(starts_[r] + k, a[k], b[k]);
            }
            return;
        }
        std::size_t i = 0;
        for_each([&](const SeriesPoint& p) {
            f(i, p, other[i]);
            ++i;
        });
    }

    bool operator==(const PointList& other) const;

private:
    using Run = std::vector<SeriesPoint>;
    static constexpr std::size_t kRun = 256;  // points a run holds before it is split
    std::vector<std::shared_ptr<Run>> runs_;
    std::vector<std::size_t> starts_;  // index of each run's first point
    std::size_t size_ = 0;

    std::size_t run_of(std::size_t i) const;
    Run& own(std::size_t run);  // the run, copied first when a copy of the list shares it
    void reindex();
};

enum class PointOrder : int { AsMade = 0, ByX = 1 };

struct Series {
    std::string name;
    // Nothing for the colour of digitized points chosen in the preferences, which the first series
    // takes unless given its own.
    std::optional<Color> color;
    MarkerShape marker = MarkerShape::Square;
    bool shown = true;
    PointOrder order = PointOrder::AsMade;
    PointList points;
    bool operator==(const Series&) const = default;
};

// Every series of the document and which one the tools fill. There is always at least one.
class SeriesSet {
public:
    // The one series a document starts with, "Series 1".
    SeriesSet();

    std::size_t count() const { return list_.size(); }
    const Series& operator[](std::size_t i) const { return *list_.at(i); }
    std::size_t current_index() const { return current_; }
    const Series& current() const { return *list_[current_]; }

    // The series to change, copied first when an undo step shares it.
    Series& edit(std::size_t i);
    Series& edit_current() { return edit(current_); }

    void choose(std::size_t i);
    // Adds a series at the end and makes it current.
    void add(Series series);
    // Removes a series; the last one left cannot go. The current one stays, or its neighbour.
    bool remove(std::size_t i);
    // Moves series i to place `to`.
    void move(std::size_t i, std::size_t to);
    // The one series the program starts with, emptied of its points.
    void reset(Series first);

    // The index of the series named `name`, if there is one.
    std::optional<std::size_t> find(const std::string& name) const;
    // Every point of every series.
    std::size_t total_points() const;

    // Series i itself, shared: a holder sees it unchanged whatever the document does next.
    std::shared_ptr<const Series> share(std::size_t i) const { return list_.at(i); }
    // Whether series i is the very same value in both sets (shared, unchanged).
    bool shares(const SeriesSet& other, std::size_t i) const {
        return i < list_.size() && i < other.list_.size() && list_[i] == other.list_[i];
    }
    // The same series with the same points, whichever is current.
    bool same_series(const SeriesSet& other) const;
    bool operator==(const SeriesSet& other) const;

private:
    std::vector<std::shared_ptr<Series>> list_;
    std::size_t current_ = 0;
};

// The colours and markers new series take in turn (the first series draws in the preferences'
// colour of digitized points).
Color series_color(std::size_t index);
MarkerShape series_marker(std::size_t index);

// Series number `index` (from 0) as it is made: "Series 1", "Series 2" ...; the first has no
// colour of its own.
Series default_series(std::size_t index);

// Why `name` cannot name a new or renamed series (empty, a line break, or in use by another than
// series `except`), or nothing when it can.
std::optional<std::string> series_name_fault(const SeriesSet& set, const std::string& name,
                                             std::optional<std::size_t> except = std::nullopt);

}  // namespace kurvex
