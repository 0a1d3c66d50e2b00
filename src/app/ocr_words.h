#pragma once
// The word reader that reads tick labels from a picture's pixels: Tesseract, with its English data,
// on the label band enlarged three times (small digits are read far better so).
#include <atomic>

#include "state/raster_axes.h"

namespace kurvex {

// Words read with their boxes in the band's own pixels; nothing when the reader or its data is
// missing. Each call has a reader of its own, so bands may be read on several threads at once;
// a `stop` set leaves the words not yet read.
std::vector<ReadWord> read_words_with_ocr(const GreyPicture& part, const std::atomic<bool>* stop = nullptr);

// The picture at `path` in grey levels, reduced to at most `max_side` pixels across when larger
// (`scale` then says by how much: own pixels = returned pixels / scale). Nothing and the reason
// when it cannot be read.
std::optional<GreyPicture> grey_picture(const std::string& path, int max_side, double& scale, std::string& why);

// Axes proposed from the picture's own pixels and labels, in its own pixels; a `stop` set cuts
// the reading short (what it gives then is of no use).
Proposal propose_from_picture(const std::string& path, std::string& why, const std::atomic<bool>* stop = nullptr);

}  // namespace kurvex
