#pragma once
// What a PDF page draws, as the PDF process prints it (words with their boxes, stroked and filled
// paths with their colours), read and checked here, and the chart's axes found in it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/axis_proposal.h"

namespace kurvex {

// Positions are in points of the page as it is shown (turned as the page says), from its top left
// corner, y down: at d dpi a point is d/72 pixels of the rendered picture.
struct DrawnWord {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int rotation = 0;  // 0 upright, 1..3 quarter turns
    std::string text;
};

struct DrawnSubpath {
    std::vector<PicturePoint> points;  // the vertices; a curve's control points are not among them
    bool closed = false;
    bool curved = false;
};

struct DrawnPath {
    bool stroked = false;  // else filled
    std::uint32_t rgb = 0;  // 0xRRGGBB
    double line_width = 0;
    double clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;  // the clip's bounding box
    std::vector<DrawnSubpath> subpaths;
    std::size_t vertex_count() const;
};

struct PageDrawing {
    double width = 0, height = 0;  // points
    int rotate = 0;
    std::vector<DrawnWord> words;
    std::vector<DrawnPath> paths;
    bool truncated = false;  // the page drew more than the process prints
};

// Reads what the PDF process printed; nothing, with `error` saying why, when the text is not
// what it prints (cut short, or a line it does not write).
std::optional<PageDrawing> parse_page_drawing(const std::string& text, std::string* error = nullptr);

// The axes the page's chart shows: rows and columns of number labels, the tick marks beside
// them and the axis lines the ticks stand on, fitted; positions in pixels of the page rendered at
// `dpi`. `found` says plainly what was found when there is no proposal to make.
Proposal propose_from_drawing(const PageDrawing& page, double dpi);

// One line a path: its kind, colour, vertices and extent, for --pdf-paths.
std::string describe_paths(const PageDrawing& page, double dpi);

}  // namespace kurvex
