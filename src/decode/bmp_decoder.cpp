// Windows bitmaps read directly: 1, 4, 8, 16, 24 and 32 bits a pixel, bit-field masks, run-length
// RLE4 and RLE8, rows stored bottom-up or top-down. Uncompressed rows are read in the order they
// are shown by seeking; run-length data is walked once to find where each row starts, then
// decoded top to bottom. A header or pixel data that cannot be right refuses the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode/decoders.h"
#include "decode/file_blocks.h"

namespace kurvex::decode {

namespace {

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

struct Mask {
    std::uint32_t mask = 0;
    int shift = 0, bits = 0;
    void set(std::uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    std::uint32_t get(std::uint32_t v, std::uint32_t none) const {
        if (!mask) return none;
        const std::uint32_t x = (v & mask) >> shift;
        const std::uint32_t max = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
        return std::uint32_t((std::uint64_t(x) * 255 + max / 2) / max);
    }
};

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

}  // namespace

std::string decode_bmp(std::FILE* file, RowSink& sink, bool header_only) {
    unsigned char h[14 + 124] = {0};
    if (std::fread(h, 1, 18, file) != 18 || h[0] != 'B' || h[1] != 'M')
        return "the bitmap's header is cut short";
    const std::uint32_t data_offset = le32(h + 10);
    const std::uint32_t info_size = le32(h + 14);
    if (info_size != 12 && (info_size < 40 || info_size > 124)) return "the bitmap's header is damaged";
    if (std::fread(h + 18, 1, info_size - 4, file) != info_size - 4)
        return "the bitmap's header is cut short";
    std::int64_t width, height;
    std::uint16_t planes, bits;
    std::uint32_t compression = kRgb, colours_used = 0;
    if (info_size == 12) {
        width = le16(h + 18);
        height = std::int16_t(le16(h + 20));
        planes = le16(h + 22);
        bits = le16(h + 24);
    } else {
        width = std::int32_t(le32(h + 18));
        height = std::int32_t(le32(h + 22));
        planes = le16(h + 26);
        bits = le16(h + 28);
        compression = le32(h + 30);
        colours_used = le32(h + 46);
    }
    // A negative height marks rows stored top-down.
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (std::string refusal = sink.check_header(width, height); !refusal.empty()) return refusal;
    if (planes != 1) return "the bitmap's header is damaged";
    const bool rle = compression == kRle8 || compression == kRle4;
    if (!((compression == kRgb &&
           (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
          (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4) ||
          ((compression == kBitfields || compression == kAlphaBitfields) && (bits == 16 || bits == 32))))
        return "the bitmap uses a kind of compression this program does not read (" +
               std::to_string(compression) + ", " + std::to_string(bits) + " bits)";
    if (rle && top_down) return "the bitmap's header is damaged (run-length data stored top-down)";

    Mask red, green, blue, alpha;
    if (bits == 16) {
        red.set(0x7c00), green.set(0x03e0), blue.set(0x001f);
    } else if (bits == 32) {
        red.set(0xff0000), green.set(0xff00), blue.set(0xff);
    }
    if (compression == kBitfields || compression == kAlphaBitfields) {
        unsigned char m[16] = {0};
        const bool in_header = info_size >= 52;
        const unsigned char* at = h + 14 + 40;
        if (!in_header) {
            const std::size_t n = compression == kAlphaBitfields ? 16 : 12;
            if (std::fread(m, 1, n, file) != n) return "the bitmap's header is cut short";
            at = m;
        }
        red.set(le32(at)), green.set(le32(at + 4)), blue.set(le32(at + 8));
        if (compression == kAlphaBitfields || info_size >= 56) alpha.set(le32(at + 12));
        if (!red.mask && !green.mask && !blue.mask) return "the bitmap's colour masks are empty";
    } else if (bits == 32 && info_size >= 56) {
        alpha.set(le32(h + 14 + 52));  // a V4 or V5 header with an alpha mask
    }

    std::array<std::uint32_t, 256> palette{};
    palette.fill(0xff000000u);
    if (bits <= 8) {
        const std::uint32_t entry = info_size == 12 ? 3 : 4;
        std::uint32_t count = colours_used ? colours_used : (1u << bits);
        if (count > 256) return "the bitmap's colour table is damaged";
        // The table sits between the headers and the pixels; a short table leaves black entries.
        const long table_at = 14 + long(info_size);
        count = std::min<std::uint32_t>(count, data_offset > table_at ? (data_offset - table_at) / entry : 0);
        if (std::fseek(file, table_at, SEEK_SET) != 0) return "the bitmap's colour table cannot be read";
        for (std::uint32_t i = 0; i < count; ++i) {
            unsigned char c[4];
            if (std::fread(c, 1, entry, file) != entry) return "the bitmap's colour table is cut short";
            palette[i] = 0xff000000u | (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
        }
    }
    if (std::fseek(file, 0, SEEK_END) != 0) return "the bitmap cannot be read";
    const std::int64_t file_size = std::ftell(file);
    if (data_offset < 14 + info_size || data_offset > file_size) return "the bitmap's pixel data is missing";
    const std::int64_t stride = ((width * bits + 31) / 32) * 4;
    if (!rle && file_size < std::int64_t(data_offset) + stride * height)
        return "the bitmap's pixel data ends before the picture does";
    if (header_only) return {};

    std::vector<std::uint32_t> row(std::size_t(width), palette[0]);
    sink.begin(int(width), int(height));
    if (!rle) {
        // Rows are read a block at a time (about 1 MB of them, stored next to each other in the
        // file whichever way up they are), each block mapped from the file where it can be.
        const std::int64_t block_rows = std::max<std::int64_t>(1, (std::int64_t(1) << 20) / stride);
        FileBlocks blocks(file);
        const bool has_alpha = alpha.mask != 0;
        // The shown rows [first, first + count) of a block.
        const auto read_rows = [&](const unsigned char* block, std::int64_t first, std::int64_t count) {
            for (std::int64_t y = first; y < first + count && !sink.done(); ++y) {
                const std::int64_t in_block = top_down ? y - first : first + count - 1 - y;
                const unsigned char* p = block + in_block * stride;
                switch (bits) {
                    case 1:
                    case 4:
                    case 8: {
                        const int per_byte = 8 / bits, mask = (1 << bits) - 1;
                        for (std::int64_t x = 0; x < width; ++x) {
                            const int shift = 8 - bits - int(x % per_byte) * bits;
                            row[x] = palette[(p[x / per_byte] >> shift) & mask];
                        }
                        break;
                    }
                    case 24: {
                        // Blue, green and red samples, summed as they are stored. The row after
                        // next is fetched while this one is read (rows stored bottom-up are read
                        // backwards, which the processor does not foresee by itself).
                        const std::int64_t ahead = y + 2 - first;
                        const unsigned char* next =
                            ahead < count ? block + (top_down ? ahead : count - 1 - ahead) * stride : nullptr;
                        sink.row_samples(int(y), p, true, next);
                        continue;
                    }
                    default:
                        for (std::int64_t x = 0; x < width; ++x) {
                            const std::uint32_t v = bits == 16 ? le16(p + x * 2) : le32(p + x * 4);
                            const std::uint32_t a = has_alpha ? alpha.get(v, 255) : 255;
                            row[x] = premultiply(red.get(v, 0), green.get(v, 0), blue.get(v, 0), a);
                        }
                }
                sink.row(int(y), row.data());
            }
        };
        for (std::int64_t first = std::max<std::int64_t>(0, sink.first_row()); first < height && !sink.done();
             first += block_rows) {
            const std::int64_t count = std::min(block_rows, height - first);
            const std::int64_t stored = top_down ? first : height - (first + count);
            const unsigned char* block =
                blocks.get(std::int64_t(data_offset) + stored * stride, std::size_t(count * stride));
            if (!block) return "the bitmap's pixel data cannot be read";
            if (!blocks.read_safely([&] { read_rows(block, first, count); }))
                return "the bitmap's pixel data cannot be read: the file was cut short while it was read";
        }
        return sink.finish() ? std::string() : "the bitmap's rows end early";
    }

    // Run-length data: one pass reads the whole stream into where each stored row starts (its
    // offset in the stream and the column it starts at), checking it as it goes.
    const std::int64_t stream_size = file_size - data_offset;
    std::vector<unsigned char> chunk;
    struct RowStart {
        std::int64_t offset = -1;
        std::int64_t x = 0;
    };
    const char* damaged = "the bitmap's run-length data is damaged";
    // Every stored row takes at least one two-byte code, except rows a move skips (four bytes
    // skip at most 255 rows): a stream too short for the declared height is damaged, and the
    // table is allocated only once the height has passed that check.
    if (height > (stream_size / 4 + 1) * 255)
        return "the bitmap's run-length data ends before the picture does";
    std::vector<RowStart> starts(static_cast<std::size_t>(height));
    {
        if (std::fseek(file, long(data_offset), SEEK_SET) != 0) return damaged;
        std::int64_t x = 0, y = 0, pos = 0;
        auto next = [&](int& v) {
            const int c = std::fgetc(file);
            if (c == EOF) return false;
            v = c;
            ++pos;
            return true;
        };
        starts[0] = {0, 0};
        bool ended = false;
        while (!ended) {
            int count, code;
            if (!next(count) || !next(code))
                return "the bitmap's run-length data ends before the picture does";
            if (count > 0) {
                if (y >= height || x + count > width) return damaged;
                x += count;
            } else if (code == 0) {  // end of line
                ++y;
                x = 0;
                if (y < height) starts[std::size_t(y)] = {pos, 0};
            } else if (code == 1) {  // end of bitmap
                ended = true;
            } else if (code == 2) {  // move right and down
                int dx, dy;
                if (!next(dx) || !next(dy))
                    return "the bitmap's run-length data ends before the picture does";
                x += dx;
                // Skipped rows are left in the background colour; the row landed on starts mid-way.
                for (int i = 0; i < dy; ++i) {
                    ++y;
                    if (y < height) starts[std::size_t(y)] = {-1, 0};
                }
                if (y >= height || x > width) return damaged;
                if (dy > 0) starts[std::size_t(y)] = {pos, x};
            } else {  // a literal run of `code` pixels, padded to a 16-bit boundary
                if (y >= height || x + code > width) return damaged;
                const int bytes = compression == kRle8 ? code : (code + 1) / 2;
                const int skip = bytes + (bytes & 1);
                if (std::fseek(file, skip, SEEK_CUR) != 0 || pos + skip > stream_size)
                    return "the bitmap's run-length data ends before the picture does";
                pos += skip;
                x += code;
            }
        }
    }
    // Now each shown row, top to bottom, is the stored row height-1-y.
    for (std::int64_t y = 0; y < height && !sink.done(); ++y) {
        const std::int64_t stored = height - 1 - y;
        std::fill(row.begin(), row.end(), palette[0]);
        const RowStart s = starts[std::size_t(stored)];
        if (s.offset >= 0) {
            if (std::fseek(file, long(data_offset + s.offset), SEEK_SET) != 0) return damaged;
            std::int64_t x = s.x;
            bool row_done = false;
            while (!row_done) {
                const int count = std::fgetc(file), code = std::fgetc(file);
                if (count == EOF || code == EOF) return damaged;
                if (count > 0) {
                    for (int i = 0; i < count; ++i, ++x)
                        row[x] = palette[compression == kRle8 ? code : (i % 2 == 0 ? code >> 4 : code & 15)];
                } else if (code == 0 || code == 1) {
                    row_done = true;
                } else if (code == 2) {
                    const int dx = std::fgetc(file), dy = std::fgetc(file);
                    if (dy != 0) row_done = true;  // the rest of this row is background
                    x += dx;
                } else {
                    const int bytes = compression == kRle8 ? code : (code + 1) / 2;
                    unsigned char lit[256];
                    if (std::fread(lit, 1, std::size_t(bytes + (bytes & 1)), file) !=
                        std::size_t(bytes + (bytes & 1)))
                        return damaged;
                    for (int i = 0; i < code; ++i, ++x)
                        row[x] =
                            palette[compression == kRle8 ? lit[i]
                                                         : (i % 2 == 0 ? lit[i / 2] >> 4 : lit[i / 2] & 15)];
                }
            }
        }
        sink.row(int(y), row.data());
    }
    return sink.finish() ? std::string() : "the bitmap's rows end early";
}

}  // namespace kurvex::decode
