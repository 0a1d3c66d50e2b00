#pragma once
// Axes proposed from a picture's pixels: the two axis lines and their tick marks found in the
// dark pixels, the labels beside them read by a word reader (OCR), each label given to its tick,
// and the same robust fit as a PDF page's labels get.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/axis_proposal.h"

namespace kurvex {

// A picture in grey levels (0 black .. 255 white), its own pixels, row after row.
struct GreyPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// A word read in a part of the picture: its text and its box in that part's pixels.
struct ReadWord {
    std::string text;
    int left = 0, top = 0, width = 0, height = 0;
};
// Reads the words of a part of a picture (a band beside an axis), or nothing when it cannot.
using WordReader = std::function<std::vector<ReadWord>(const GreyPicture& part)>;

// What the pixels show of the axes: each axis line with its ends and the places of its ticks.
struct RasterAxis {
    bool found = false;
    PicturePoint from, to;
    std::vector<double> ticks;  // along the line: x for the x axis, y for the y axis
};
struct RasterAxes {
    RasterAxis x, y;
};
// The longest dark horizontal line in the lower part of the picture and the longest dark vertical
// one in its left part (each at least two fifths of the picture across), and the short marks that
// stand across each.
RasterAxes find_raster_axes(const GreyPicture& picture);

// The proposal: the axes found, the labels the reader finds in a band below the x axis and left of
// the y axis, each given to the tick it stands at (or taken at its own centre when no tick mark is
// there), fitted linear or log. Labels that may be powers of ten whose raised exponents were read
// as plain digits ("102", "103") make the axis doubtful.
Proposal propose_from_pixels(const GreyPicture& picture, const WordReader& read_words);

}  // namespace kurvex
