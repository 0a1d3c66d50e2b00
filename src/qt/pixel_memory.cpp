/*
 * Hands out 32-bit premultiplied images whose pixels live either in a private anonymous mapping or
 * on Qt's heap. A mapped image carries a cleanup hook that unmaps its memory and frees the
 * bookkeeping record. A failed mapping yields a null image. drop_alpha_when_opaque then relabels
 * an image whose every pixel is opaque as RGB32, in place.
 */
#include "qt/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace kurvex::qt {

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// Four bytes a pixel and no row padding, matching the stride image_over gives, so the mapping is
// exactly as long as the rows it holds.
std::size_t bytes_of(QSize size) { return std::size_t(size.width()) * std::size_t(size.height()) * 4; }

// An image over `memory`, which `release(info)` gives back when the image's last copy goes.
QImage image_over(void* memory, QSize size, QImageCleanupFunction release, void* info) {
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4, kFormat, release,
                  info);
}

// Given to the cleanup hook, which needs both address and length for munmap and deletes the record
// afterwards.
struct Mapping {
    void* address;
    std::size_t bytes;
};

}  // namespace

QImage image_in_own_mapping(QSize size) {
    const std::size_t bytes = bytes_of(size);
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return {};
    return image_over(
        memory, size,
        [](void* info) {
            auto* m = static_cast<Mapping*>(info);
            ::munmap(m->address, m->bytes);
            delete m;
        },
        new Mapping{memory, bytes});
}

QImage image_from_heap(QSize size) { return QImage(size, kFormat); }

void drop_alpha_when_opaque(QImage& image) {
    // A row's pixels are all taken together, without a branch for each.
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // Starting from all ones, the AND keeps a bit only if every pixel of the row has it. The
        // top byte stays 0xff only when each alpha is 0xff, and the first row with a translucent
        // pixel stops the scan with the format unchanged.
        std::uint32_t all = 0xffffffffu;
        for (int x = 0; x < width; ++x) all &= line[x];
        if ((all >> 24) != 0xff) return;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

}  // namespace kurvex::qt
