#pragma once
// Where every decoder delivers its rows: a box filter from a rectangle of the decoded picture to
// the requested size. Rows arrive top to bottom (row mode) or in any order (scattered mode, for
// interlaced files); either way only accumulators of the target's size are kept: in scattered
// mode two bytes a target pixel beside the output itself, in row mode the output alone.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode/picture.h"

namespace kurvex::decode {

class RowSink {
public:
    RowSink(Rect region, Size target, std::uint32_t* out, std::ptrdiff_t stride, const Limits& limits);
    // Hands the region's rows on at the picture's own resolution as they arrive instead of
    // reducing them, so that nothing of the size of the picture is kept (an interlaced file,
    // whose rows come in passes, is gathered first).
    RowSink(Rect region, RowVisitor visit, const Limits& limits);

    // The picture's own size from its header: refused (with the reason) past the limits or when
    // the region does not lie inside it.
    std::string check_header(std::int64_t width, std::int64_t height);
    const Limits& limits() const { return limits_; }
    std::int64_t own_width() const { return own_w_; }
    std::int64_t own_height() const { return own_h_; }
    Size target() const { return target_; }
    // The region in the picture's own pixels, once check_header has passed.
    Rect region() const { return region_; }
    // The largest of 1, 2, 4, 8 by which the decoder may reduce the picture and still leave the
    // region at least as large as the target.
    int reduction_allowed() const;

    // Rows will come from a grid of width x height pixels covering the whole picture (its own
    // size divided by the decoder's reduction). With cropped set, the grid covers the region only.
    void begin(int width, int height, bool scattered = false, bool cropped = false);
    // Row mode: row y of the grid, grid-width pixels; rows before the region's are skipped.
    void row(int y, const std::uint32_t* pixels);
    // Row mode for rows of 8-bit samples, three a pixel and opaque, red first (or blue first):
    // row y of the grid, three bytes for each grid column. The samples are summed as they come,
    // without a row of pixels made of them first. A decoder gives a picture's rows through this
    // or through row(), not both. Where the decoder knows where a row to come lies in memory
    // (`ahead`), it is fetched while this one is summed.
    void row_samples(int y, const unsigned char* samples, bool blue_first, const unsigned char* ahead = nullptr);
    // The first and last grid rows (inclusive) the region needs.
    int first_row() const { return y0_; }
    int last_row() const { return y1_ - 1; }
    // The first and last grid columns (inclusive) the region needs.
    int first_col() const { return x0_; }
    int last_col() const { return x1_ - 1; }
    bool done() const { return stopped_ || (!scattered_ && next_out_ >= target_.height); }
    // Whether the decode has run past its time (checked now, and remembered): a decoder that
    // spends long between rows asks this itself; row and scatter ask it every few rows.
    bool out_of_time();
    bool stopped() const { return stopped_; }
    // Adds to the time allowed (for a large file, which takes longer to read).
    void allow_more_seconds(double seconds);
    // The processor time allowed, in seconds (none when zero or less).
    double seconds_allowed() const { return seconds_; }
    // Scattered mode: n pixels of grid row y, the first at column x, then every step columns.
    void scatter(int y, int x, int step, int n, const std::uint32_t* pixels);
    // For a decoder that reduces to the target itself: where the target's rows go.
    std::uint32_t* direct_output(std::ptrdiff_t& stride) const {
        stride = stride_;
        return out_;
    }
    // Writes what is pending; false when rows are missing (the decoder stopped early).
    bool finish();
    // Visiting an interlaced picture, whose rows must be gathered before they can be handed on in
    // order: the region is gathered a band of rows at a time, the file decoded once for each. True
    // when a band has been handed on and the decoder is to run again for the next one.
    bool more_bands() const { return visit_ && scattered_ && next_band_ > 0 && next_band_ < y1_ - y0_; }
    // The most bytes gathered at once while visiting an interlaced picture (or the decoder's
    // memory limit, when lower).
    static constexpr std::size_t kGatherBytes = std::size_t(64) << 20;

private:
    void start_clock();
    void visit(int y, const std::uint32_t* pixels);
    void emit_rows();
    void emit_sample_rows(bool blue_first);
    static double thread_cpu_seconds();
    std::chrono::steady_clock::time_point start_, next_progress_;
    double start_cpu_ = 0;
    double seconds_ = 0;
    bool stopped_ = false;
    int calls_ = 0;  // rows and scatters since the time was last checked
    void finish_output_row(const std::uint32_t* line);
    Rect region_;
    Size target_;
    std::uint32_t* out_;
    std::ptrdiff_t stride_;
    Limits limits_;
    std::int64_t own_w_ = 0, own_h_ = 0;
    int grid_w_ = 0, grid_h_ = 0;
    int x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;  // the region in grid pixels, half open
    bool scattered_ = false;
    // column ranges: output column ox takes grid columns [col_lo_[ox], col_hi_[ox])
    std::vector<int> col_lo_, col_hi_;
    std::vector<int> row_lo_, row_hi_;
    // row mode
    std::vector<std::uint64_t> sums_;  // target width x 4 (b, g, r, a)
    // For each grid column of the region, the sums of the cell's rows so far: blue and red, green
    // and alpha, in 16-bit lanes; fresh when the next row starts a cell.
    std::vector<std::uint32_t> column_br_, column_ga_;
    bool columns_fresh_ = true;
    int widest_cell_ = 0;  // the most grid columns one output column takes
    int narrowest_cell_ = 0;  // and the fewest
    // Rows of three samples a pixel: for each sample of the region's grid columns, the sum of the
    // cell's rows so far in 16 bits, when no output row takes more than 257 rows (otherwise the
    // rows are made pixels in sample_row_ and summed as those are).
    bool sample_lanes_ = false;
    std::vector<std::uint16_t> sample_sums_;
    std::vector<std::uint32_t> sample_row_;
    // Cells of one or two columns, one after the other: a mask for each that keeps its second
    // column (all ones) or has none (zero).
    bool sweep_ = false;
    std::vector<std::uint32_t> keep_;
    // Whether the cells of the output row being summed hold at most 256 pixels, so that their
    // sums fit the packed accumulators.
    bool packed_output_row() const {
        return std::int64_t(row_hi_[next_out_] - row_lo_[next_out_]) * widest_cell_ <= 256;
    }
    // Whether the output row being summed takes at most 257 rows, so that the column sums fit
    // 16-bit lanes.
    bool packed_rows() const { return row_hi_[next_out_] - row_lo_[next_out_] <= 257; }
    int next_out_ = 0;
    // Scattered mode. Each output pixel's average so far in 8.4 fixed point per channel: the
    // whole part in the output itself, the sixteenths in low_ (half as much again as the output).
    // A pass's rows of one output row come one after the other, so their exact sums are gathered
    // in pending_ and added once, rounded to 1/16 of a level: a picture of seven passes ends
    // within 7/32 of a level of the exact box average before the last rounding.
    void add_pending();
    std::vector<std::uint16_t> low_;      // target width x height, four bits a channel
    std::vector<std::uint64_t> pending_;  // target width x 4, for output row pending_row_
    int pending_row_ = -1;
    std::uint64_t delivered_ = 0;  // region pixels scattered so far: each comes once
    std::vector<int> out_col_first_, out_col_last_;
    std::vector<double> column_share_;  // 16 / the grid columns each output column takes
    // visiting mode
    RowVisitor visit_;
    std::vector<std::uint32_t> gathered_;  // a band of an interlaced region, until its last pass
    int band_first_ = 0, band_rows_ = 0;   // the band's rows, counted from the region's top
    int next_band_ = 0;
};

inline std::uint32_t premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    if (a == 255) return 0xff000000u | (r << 16) | (g << 8) | b;
    auto m = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (m(r) << 16) | (m(g) << 8) | m(b);
}

std::string size_text(std::int64_t width, std::int64_t height);

}  // namespace kurvex::decode
