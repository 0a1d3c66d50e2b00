#include "decode/png_encoder.h"

#include <libdeflate.h>

#include <memory>
#include <optional>

#include "decode/late_library.h"

namespace kurvex::decode {

namespace {

// libdeflate's functions, looked up when they are first needed.
struct LibDeflate {
    decltype(&::libdeflate_crc32) libdeflate_crc32 = nullptr;
    decltype(&::libdeflate_alloc_compressor) libdeflate_alloc_compressor = nullptr;
    decltype(&::libdeflate_free_compressor) libdeflate_free_compressor = nullptr;
    decltype(&::libdeflate_zlib_compress_bound) libdeflate_zlib_compress_bound = nullptr;
    decltype(&::libdeflate_zlib_compress) libdeflate_zlib_compress = nullptr;

    static std::optional<LibDeflate> load() {
        LateLibrary library("libdeflate.so.0");
        LibDeflate t;
        library.find(t.libdeflate_crc32, "libdeflate_crc32");
        library.find(t.libdeflate_alloc_compressor, "libdeflate_alloc_compressor");
        library.find(t.libdeflate_free_compressor, "libdeflate_free_compressor");
        library.find(t.libdeflate_zlib_compress_bound, "libdeflate_zlib_compress_bound");
        library.find(t.libdeflate_zlib_compress, "libdeflate_zlib_compress");
        if (!library.complete()) return std::nullopt;
        return t;
    }
};

// Once the library has been found.
const LibDeflate& libdeflate() { return *late_table<LibDeflate>(); }

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out += char((v >> shift) & 255u);
}

// A chunk: its length, its type, its data and the CRC of type and data.
void put_chunk(std::string& out, const char type[5], const unsigned char* data, std::size_t size) {
    put_u32(out, std::uint32_t(size));
    const std::size_t at = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), size);
    put_u32(out, libdeflate().libdeflate_crc32(0, out.data() + at, size + 4));
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate().libdeflate_free_compressor(c); }
};

}  // namespace

std::string encode_png_rgb(const std::vector<std::uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000 ||
        pixels.size() < std::size_t(width) * std::size_t(height) || !late_table<LibDeflate>())
        return {};
    const std::size_t row_bytes = 1 + 3 * std::size_t(width);
    // One IDAT chunk holds under 2 GB; an overlay is far smaller.
    if (row_bytes * std::size_t(height) > (std::size_t(1) << 30)) return {};

    // Each row with the "sub" filter (each byte less the one a pixel to its left): one cheap
    // filter that turns a flat page into zeros.
    std::vector<unsigned char> raw(row_bytes * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        unsigned char* r = raw.data() + std::size_t(y) * row_bytes;
        const std::uint32_t* src = pixels.data() + std::size_t(y) * std::size_t(width);
        *r++ = 1;
        std::uint32_t left = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = src[x];
            *r++ = static_cast<unsigned char>((p >> 16) - (left >> 16));
            *r++ = static_cast<unsigned char>((p >> 8) - (left >> 8));
            *r++ = static_cast<unsigned char>(p - left);
            left = p;
        }
    }
    // Light compression: an overlay is written once and looked at, and a thorough search would
    // take more of a batch picture's time than its decode.
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate().libdeflate_alloc_compressor(1));
    if (!compressor) return {};
    std::vector<unsigned char> packed(libdeflate().libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
    const std::size_t packed_size =
        libdeflate().libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), packed.data(), packed.size());
    if (packed_size == 0) return {};

    std::string out("\x89PNG\r\n\x1a\n", 8);
    unsigned char header[13];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(std::uint32_t(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(std::uint32_t(height) >> (24 - 8 * i));
    }
    header[8] = 8;   // bits a sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filters
    header[12] = 0;  // not interlaced
    put_chunk(out, "IHDR", header, sizeof header);
    put_chunk(out, "IDAT", packed.data(), packed_size);
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace kurvex::decode
