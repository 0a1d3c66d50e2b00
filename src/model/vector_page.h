#pragma once
// The paths the PDF page behind the picture draws, in the picture's own pixels: what a Trace
// press on a vector curve takes, exactly as the page drew it.
#include <cstdint>
#include <string>
#include <vector>

namespace kurvex {

struct VectorPath {
    bool stroked = false;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    double clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;  // what the page lets it show
    // Each subpath's vertices, x then y; a curved subpath keeps only its end points.
    std::vector<std::vector<double>> subpaths;
};

struct VectorPage {
    std::string picture;  // the picture rendered from the page
    std::vector<VectorPath> paths;
};

}  // namespace kurvex
