#pragma once
// The word reader that reads tick labels from a picture's pixels: Tesseract, with its English data,
// on the label band enlarged three times (small digits are read far better so).
#include "state/raster_axes.h"

namespace kurvex {

// Words read with their boxes in the band's own pixels; nothing when the reader or its data is
// missing.
std::vector<ReadWord> read_words_with_ocr(const GreyPicture& part);

// The picture at `path` in grey levels, reduced to at most `max_side` pixels across when larger
// (`scale` then says by how much: own pixels = returned pixels / scale). Nothing and the reason
// when it cannot be read.
std::optional<GreyPicture> grey_picture(const std::string& path, int max_side, double& scale, std::string& why);

// Axes proposed from the picture's own pixels and labels, in its own pixels.
Proposal propose_from_picture(const std::string& path, std::string& why);

}  // namespace kurvex
