/*
 * Holds a document's series and their points so that copies share storage until one of them is
 * changed. PointList keeps its points in shared runs, with starts_ giving each run's first index;
 * every write goes through own(), which copies a run only while another list still holds it, and
 * reindex() rebuilds starts_ and size_ after a run grows, shrinks, splits or goes. SeriesSet does
 * the same one level up, copying a whole Series in edit() before a change, and keeps current_ on a
 * valid series as series are added, removed or moved.
 */
#include "model/series.h"

#include <algorithm>
#include <stdexcept>

namespace kurvex {

// ---- PointList -----------------------------------------------------------------------------------

std::size_t PointList::run_of(std::size_t i) const {
    // The last run whose first point is at or before i.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
    // upper_bound gives the first run starting after i, so the one before it holds i; with starts_
    // {0, 256, 512} and i = 300 it lands on 512, giving run 1. Callers check i against size_
    // first, so starts_[0] = 0 is always at or before i.
    return std::size_t(it - starts_.begin()) - 1;
}

const SeriesPoint& PointList::operator[](std::size_t i) const {
    if (i >= size_) throw std::out_of_range("point index");
    const std::size_t r = run_of(i);
    return (*runs_[r])[i - starts_[r]];
}

PointList::Run& PointList::own(std::size_t run) {
    std::shared_ptr<Run>& r = runs_[run];
    // A count above one means a copy of the list, such as an undo step, holds this run too, so the
    // change goes to a fresh copy and the other holder keeps its old points.
    if (r.use_count() > 1) r = std::make_shared<Run>(*r);
    return *r;
}

void PointList::reindex() {
    starts_.resize(runs_.size());
    std::size_t at = 0;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        starts_[r] = at;
        at += runs_[r]->size();
    }
    size_ = at;
}

void PointList::push_back(SeriesPoint point) {
    // A full or missing last run starts a new one whose start is the current size, so appending
    // needs no reindex.
    if (runs_.empty() || runs_.back()->size() >= kRun) {
        runs_.push_back(std::make_shared<Run>());
        runs_.back()->reserve(kRun);
        starts_.push_back(size_);
    }
    own(runs_.size() - 1).push_back(std::move(point));
    ++size_;
}

void PointList::set(std::size_t i, SeriesPoint point) {
    if (i >= size_) throw std::out_of_range("point index");
    const std::size_t r = run_of(i);
    own(r)[i - starts_[r]] = std::move(point);
}

void PointList::insert(std::size_t i, SeriesPoint point) {
    if (i > size_) throw std::out_of_range("point index");
    // Inserting at the end goes through push_back, which opens a new run when the last is full
    // instead of growing it.
    if (i == size_) return push_back(std::move(point));
    const std::size_t r = run_of(i);
    Run& run = own(r);
    run.insert(run.begin() + std::ptrdiff_t(i - starts_[r]), std::move(point));
    // For example, an insert that takes a run to 513 points leaves 256 in it and moves the other
    // 257 into a new run after it.
    if (run.size() > 2 * kRun) {
        // A run grown by inserts is split in two, so that a later change copies half as much.
        auto tail = std::make_shared<Run>(run.begin() + std::ptrdiff_t(kRun), run.end());
        run.resize(kRun);
        runs_.insert(runs_.begin() + std::ptrdiff_t(r + 1), std::move(tail));
    }
    // Every run after r now starts at a different index, so starts_ is rebuilt in full.
    reindex();
}

void PointList::erase(std::size_t i) {
    if (i >= size_) throw std::out_of_range("point index");
    const std::size_t r = run_of(i);
    Run& run = own(r);
    run.erase(run.begin() + std::ptrdiff_t(i - starts_[r]));
    // An emptied run is dropped, so runs_ holds no empty run.
    if (run.empty()) runs_.erase(runs_.begin() + std::ptrdiff_t(r));
    reindex();
}

void PointList::clear() {
    runs_.clear();
    starts_.clear();
    size_ = 0;
}

bool PointList::operator==(const PointList& other) const {
    if (size_ != other.size_) return false;
    // Comparing the vectors compares the run pointers, so lists that share every run are equal
    // without reading a point.
    if (runs_ == other.runs_) return true;  // the same shared runs
    bool same = true;
    for_each_pair(other, [&](std::size_t, const SeriesPoint& a, const SeriesPoint& b) { same = same && a == b; });
    return same;
}

// ---- SeriesSet -----------------------------------------------------------------------------------

SeriesSet::SeriesSet() { list_.push_back(std::make_shared<Series>(default_series(0))); }

// The copied Series copies its PointList, which shares the runs, so this costs a pointer a run,
// not the points.
Series& SeriesSet::edit(std::size_t i) {
    std::shared_ptr<Series>& s = list_.at(i);
    if (s.use_count() > 1) s = std::make_shared<Series>(*s);
    return *s;
}

void SeriesSet::choose(std::size_t i) {
    // An index past the end is ignored and the current series stays.
    if (i < list_.size()) current_ = i;
}

void SeriesSet::add(Series series) {
    list_.push_back(std::make_shared<Series>(std::move(series)));
    current_ = list_.size() - 1;
}

bool SeriesSet::remove(std::size_t i) {
    if (list_.size() <= 1 || i >= list_.size()) return false;
    list_.erase(list_.begin() + std::ptrdiff_t(i));
    // With three series and current 2, removing 0 makes current 1 and removing 2 also makes it 1;
    // removing the current 1 keeps 1, now the series that followed it.
    if (current_ > i || current_ >= list_.size()) current_ = current_ > 0 ? current_ - 1 : 0;
    return true;
}

void SeriesSet::move(std::size_t i, std::size_t to) {
    if (i >= list_.size() || to >= list_.size() || i == to) return;
    // The pointer is held before the erase so the series outlives its removal from list_.
    const std::shared_ptr<Series> moving = list_[i];
    const bool was_current = current_ == i;
    list_.erase(list_.begin() + std::ptrdiff_t(i));
    list_.insert(list_.begin() + std::ptrdiff_t(to), moving);
    if (was_current) {
        current_ = to;
    } else {
        // The series between the two places shift by one: with current 2, moving 0 to 3 makes
        // current 1, and moving 3 to 1 makes it 3.
        if (i < current_ && to >= current_) --current_;
        else if (i > current_ && to <= current_) ++current_;
    }
}

void SeriesSet::reset(Series first) {
    list_.clear();
    list_.push_back(std::make_shared<Series>(std::move(first)));
    current_ = 0;
}

std::optional<std::size_t> SeriesSet::find(const std::string& name) const {
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i]->name == name) return i;
    return std::nullopt;
}

std::size_t SeriesSet::total_points() const {
    std::size_t n = 0;
    for (const auto& s : list_) n += s->points.size();
    return n;
}

bool SeriesSet::operator==(const SeriesSet& other) const {
    // Unlike same_series, the choice of current series counts too.
    return current_ == other.current_ && same_series(other);
}

bool SeriesSet::same_series(const SeriesSet& other) const {
    if (list_.size() != other.list_.size()) return false;
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i] != other.list_[i] && !(*list_[i] == *other.list_[i])) return false;
    return true;
}

// ---- Names, colours and markers ------------------------------------------------------------------

Color series_color(std::size_t index) {
    // Distinct on white and on each other, and none of them the overlays' own colours.
    static constexpr Color kColors[] = {rgb(0, 114, 178),  rgb(213, 94, 0),   rgb(0, 158, 115),
                                        rgb(204, 121, 167), rgb(86, 180, 233), rgb(230, 159, 0),
                                        rgb(0, 0, 0),       rgb(150, 150, 0)};
    // The eight colours repeat: index 9 takes the second.
    return kColors[index % (sizeof kColors / sizeof kColors[0])];
}

MarkerShape series_marker(std::size_t index) { return static_cast<MarkerShape>(index % kMarkerShapeCount); }

Series default_series(std::size_t index) {
    Series s;
    s.name = "Series " + std::to_string(index + 1);
    // Series 0 keeps no colour of its own, so the first entry of the table is reached only at
    // index 8, 16 and so on.
    if (index > 0) s.color = series_color(index);
    s.marker = series_marker(index);
    return s;
}

std::optional<std::string> series_name_fault(const SeriesSet& set, const std::string& name,
                                             std::optional<std::size_t> except) {
    if (name.find_first_not_of(" \t") == std::string::npos) return "A series needs a name.";
    if (name.find_first_of("\r\n") != std::string::npos) return "A series name is one line.";
    // A rename passes its own index as except, so keeping the series' own name is no fault; with
    // no except any match is one.
    if (const auto other = set.find(name); other && other != except)
        return "There is a series named \"" + name + "\" already.";
    return std::nullopt;
}

}  // namespace kurvex
