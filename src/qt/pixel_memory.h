#pragma once
// Memory for the large pictures the view keeps, in 32-bit premultiplied pixels: allocated by hand
// where the heap would hold on to it or map it slowly. Each gives a null image when the memory
// cannot be had, which the caller reports or falls back from.
#include <QImage>
#include <QSize>

namespace kurvex::qt {

// Pixels in a mapping of their own, given back to the system the moment the image goes: from the
// heap, a freed picture may stay resident and the next one be added to it.
QImage image_in_own_mapping(QSize size);

// Pixels from the heap, in plain pages. Asking for 2 MB pages saves page faults but makes the
// kernel clear each large page as it is first touched, which on a virtual machine cost more than
// it saved (measured with the benches' --huge-pages=off).
QImage image_from_heap(QSize size);

// An image whose pixels are all opaque becomes RGB32, which is drawn faster, with no copy.
void drop_alpha_when_opaque(QImage& image);

}  // namespace kurvex::qt
