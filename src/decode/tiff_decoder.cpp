// TIFF through libtiff. Pictures in strips of 1 to 16-bit grey, palette, RGB or CMYK samples are
// read a scanline at a time and converted here; everything else (tiles, YCbCr, JPEG inside TIFF,
// separate planes) goes through libtiff's RGBA conversion one band of tiles or strips at a time.
// Multi-page files show their first page.
#include <sys/stat.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "decode/decoders.h"
#include "decode/late_library.h"

namespace kurvex::decode {

namespace {

// libtiff's functions, looked up when the first TIFF is read.
struct LibTiff {
    decltype(&::TIFFOpen) TIFFOpen = nullptr;
    decltype(&::TIFFClose) TIFFClose = nullptr;
    decltype(&::TIFFIsTiled) TIFFIsTiled = nullptr;
    decltype(&::TIFFGetField) TIFFGetField = nullptr;
    decltype(&::TIFFGetFieldDefaulted) TIFFGetFieldDefaulted = nullptr;
    decltype(&::TIFFScanlineSize) TIFFScanlineSize = nullptr;
    decltype(&::TIFFComputeStrip) TIFFComputeStrip = nullptr;
    decltype(&::TIFFReadEncodedStrip) TIFFReadEncodedStrip = nullptr;
    decltype(&::TIFFReadScanline) TIFFReadScanline = nullptr;
    decltype(&::TIFFRGBAImageOK) TIFFRGBAImageOK = nullptr;
    decltype(&::TIFFRGBAImageBegin) TIFFRGBAImageBegin = nullptr;
    decltype(&::TIFFRGBAImageGet) TIFFRGBAImageGet = nullptr;
    decltype(&::TIFFRGBAImageEnd) TIFFRGBAImageEnd = nullptr;
    decltype(&::TIFFSetErrorHandler) TIFFSetErrorHandler = nullptr;
    decltype(&::TIFFSetWarningHandler) TIFFSetWarningHandler = nullptr;

    static std::optional<LibTiff> load() {
        LateLibrary library("libtiff.so.6");
        LibTiff t;
        library.find(t.TIFFOpen, "TIFFOpen");
        library.find(t.TIFFClose, "TIFFClose");
        library.find(t.TIFFIsTiled, "TIFFIsTiled");
        library.find(t.TIFFGetField, "TIFFGetField");
        library.find(t.TIFFGetFieldDefaulted, "TIFFGetFieldDefaulted");
        library.find(t.TIFFScanlineSize, "TIFFScanlineSize");
        library.find(t.TIFFComputeStrip, "TIFFComputeStrip");
        library.find(t.TIFFReadEncodedStrip, "TIFFReadEncodedStrip");
        library.find(t.TIFFReadScanline, "TIFFReadScanline");
        library.find(t.TIFFRGBAImageOK, "TIFFRGBAImageOK");
        library.find(t.TIFFRGBAImageBegin, "TIFFRGBAImageBegin");
        library.find(t.TIFFRGBAImageGet, "TIFFRGBAImageGet");
        library.find(t.TIFFRGBAImageEnd, "TIFFRGBAImageEnd");
        library.find(t.TIFFSetErrorHandler, "TIFFSetErrorHandler");
        library.find(t.TIFFSetWarningHandler, "TIFFSetWarningHandler");
        if (!library.complete()) return std::nullopt;
        return t;
    }
};

// Once decode_tiff has found the library.
const LibTiff& libtiff() { return *late_table<LibTiff>(); }

// libtiff reports through process-wide handlers; the first error of a read is kept here.
thread_local std::string t_tiff_error;

void on_tiff_error(const char*, const char* format, va_list args) {
    if (!t_tiff_error.empty()) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    t_tiff_error = text;
}

// libjpeg reports damaged data inside a JPEG-compressed TIFF (a broken entropy-coded segment, a
// strip that ends early) only as a warning and goes on with grey blocks: through libtiff's JPEG
// codec those warnings count as the errors they are.
void on_tiff_warning(const char* module, const char* format, va_list args) {
    if (!module || std::strcmp(module, "JPEGLib") != 0) return;
    on_tiff_error(module, format, args);
}

std::string tiff_failure(const char* fallback) {
    return (t_tiff_error.empty() ? std::string(fallback) : t_tiff_error) + " (the file is damaged)";
}

struct Layout {
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE, inkset = INKSET_CMYK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
};

// Whether the scanline path converts this layout itself.
bool scanline_layout(TIFF* tif, const Layout& l) {
    if (libtiff().TIFFIsTiled(tif) || l.planar != PLANARCONFIG_CONTIG || l.format != SAMPLEFORMAT_UINT) return false;
    if (l.compression == COMPRESSION_JPEG || l.compression == COMPRESSION_OJPEG) return false;
    switch (l.photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            return (l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8 || l.bits == 16) &&
                   l.samples >= 1;
        case PHOTOMETRIC_PALETTE:
            return (l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8) && l.red;
        case PHOTOMETRIC_RGB:
            return (l.bits == 8 || l.bits == 16) && l.samples >= 3;
        case PHOTOMETRIC_SEPARATED:
            return (l.bits == 8 || l.bits == 16) && l.samples >= 4 && l.inkset == INKSET_CMYK;
        default:
            return false;
    }
}

struct Converter {
    Layout l;
    int width = 0;
    int colour_samples = 1;
    int alpha_sample = -1;  // index of the alpha sample, or -1
    bool alpha_premultiplied = false;
    bool wide_palette = true;  // 16-bit palette entries (the standard); some writers use 8

    std::uint32_t sample(const unsigned char* line, std::int64_t index) const {
        if (l.bits == 16) {
            const std::uint16_t v = reinterpret_cast<const std::uint16_t*>(line)[index];
            return (std::uint32_t(v) * 255 + 32767) / 65535;
        }
        if (l.bits == 8) return line[index];
        const std::int64_t bit = index * l.bits;
        const unsigned v = (line[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
        return v;
    }

    void convert(const unsigned char* line, std::uint32_t* out) const {
        const int spp = l.samples;
        // The common opaque 8-bit layouts without the general per-sample path.
        if (l.bits == 8 && alpha_sample < 0 && l.photometric == PHOTOMETRIC_RGB) {
            for (int x = 0; x < width; ++x, line += spp)
                out[x] =
                    0xff000000u | (std::uint32_t(line[0]) << 16) | (std::uint32_t(line[1]) << 8) | line[2];
            return;
        }
        if (l.bits == 8 && alpha_sample < 0 && l.photometric == PHOTOMETRIC_MINISBLACK) {
            for (int x = 0; x < width; ++x, line += spp)
                out[x] = 0xff000000u | std::uint32_t(line[0]) * 0x010101u;
            return;
        }
        for (int x = 0; x < width; ++x) {
            const std::int64_t base = std::int64_t(x) * spp;
            std::uint32_t r, g, b, a = 255;
            switch (l.photometric) {
                case PHOTOMETRIC_PALETTE: {
                    const std::uint32_t i = sample(line, base);
                    auto c = [this](const std::uint16_t* map, std::uint32_t i) {
                        return wide_palette ? (std::uint32_t(map[i]) * 255 + 32767) / 65535
                                            : std::uint32_t(map[i]);
                    };
                    r = c(l.red, i), g = c(l.green, i), b = c(l.blue, i);
                    break;
                }
                case PHOTOMETRIC_MINISBLACK:
                case PHOTOMETRIC_MINISWHITE: {
                    std::uint32_t v = sample(line, base);
                    if (l.bits < 8) v = v * 255 / ((1u << l.bits) - 1);
                    if (l.photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
                    r = g = b = v;
                    break;
                }
                case PHOTOMETRIC_RGB:
                    r = sample(line, base), g = sample(line, base + 1), b = sample(line, base + 2);
                    break;
                default: {  // CMYK inks
                    const std::uint32_t k = 255 - sample(line, base + 3);
                    r = (255 - sample(line, base)) * k / 255;
                    g = (255 - sample(line, base + 1)) * k / 255;
                    b = (255 - sample(line, base + 2)) * k / 255;
                }
            }
            if (alpha_sample >= 0) a = sample(line, base + alpha_sample);
            if (alpha_premultiplied && a != 255)
                out[x] = (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
            else
                out[x] = premultiply(r, g, b, a);
        }
    }
};

// A file that declares far more samples than its data could hold is refused before any is
// decoded: a strip of zeros compressed a thousandfold and more (LZW and Deflate reach about that)
// would otherwise keep the decoder busy for seconds before the time limit stops it. Real pictures
// of that size, even charts mostly of white, compress a few hundred times at most.
std::string bomb_refusal(TIFF* tif, const std::string& path, std::uint32_t width, std::uint32_t height) {
    constexpr double kMostRatio = 1000;
    constexpr std::uint64_t kSmallest = std::uint64_t(256) << 20;  // smaller pictures decode quickly anyway
    std::uint16_t bits = 1, samples = 1;
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t row_bytes = (std::uint64_t(width) * samples * bits + 7) / 8;
    const std::uint64_t declared = row_bytes * height;
    struct stat st;
    if (declared < kSmallest || ::stat(path.c_str(), &st) != 0 || st.st_size <= 0) return {};
    if (double(declared) <= kMostRatio * double(st.st_size)) return {};
    return "the file declares a picture of " + size_text(width, height) + " pixels, " +
           std::to_string(declared >> 20) + " MB of samples, in only " + std::to_string(st.st_size >> 10) +
           " KB: more than a thousand times its size, which no real picture compresses to (the file is made "
           "to exhaust the program)";
}

struct TiffCloser {
    TIFF* tif;
    ~TiffCloser() {
        if (tif) libtiff().TIFFClose(tif);
    }
};

}  // namespace

std::string decode_tiff(const std::string& path, RowSink& sink, bool header_only) {
    if (!late_table<LibTiff>()) return "the TIFF library (libtiff.so.6) is not installed";
    t_tiff_error.clear();
    libtiff().TIFFSetErrorHandler(on_tiff_error);
    libtiff().TIFFSetWarningHandler(on_tiff_warning);
    // Strips are read without mapping the file, so that its pages do not count as the program's
    // memory; libtiff 4.5 reads tiles correctly only from a mapped file.
    TiffCloser tiff{libtiff().TIFFOpen(path.c_str(), "rm")};
    if (tiff.tif && libtiff().TIFFIsTiled(tiff.tif)) {
        libtiff().TIFFClose(tiff.tif);
        tiff.tif = libtiff().TIFFOpen(path.c_str(), "r");
    }
    TIFF* tif = tiff.tif;
    if (!tif) return tiff_failure("the file is not a TIFF picture");
    std::uint32_t width = 0, height = 0;
    if (!libtiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !libtiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return tiff_failure("the file does not say the picture's size");
    if (std::string refusal = sink.check_header(width, height); !refusal.empty()) return refusal;
    if (std::string refusal = bomb_refusal(tif, path, width, height); !refusal.empty() || header_only)
        return refusal;

    Layout l;
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkset);
    libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extra_count, &l.extra);
    if (!libtiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (l.photometric == PHOTOMETRIC_PALETTE) libtiff().TIFFGetField(tif, TIFFTAG_COLORMAP, &l.red, &l.green, &l.blue);

    std::vector<std::uint32_t> row(width);
    if (scanline_layout(tif, l)) {
        Converter conv;
        conv.l = l;
        conv.width = int(width);
        conv.colour_samples = l.photometric == PHOTOMETRIC_RGB         ? 3
                              : l.photometric == PHOTOMETRIC_SEPARATED ? 4
                                                                       : 1;
        if (l.extra_count > 0 && l.samples > conv.colour_samples &&
            (l.extra[0] == EXTRASAMPLE_ASSOCALPHA || l.extra[0] == EXTRASAMPLE_UNASSALPHA)) {
            conv.alpha_sample = conv.colour_samples;
            conv.alpha_premultiplied = l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        if (l.photometric == PHOTOMETRIC_PALETTE) {
            bool wide = false;
            for (int i = 0; i < (1 << l.bits); ++i)
                wide |= l.red[i] > 255 || l.green[i] > 255 || l.blue[i] > 255;
            conv.wide_palette = wide;
        }
        // Opaque red, green and blue bytes go to the sink as they are.
        const bool samples = l.bits == 8 && l.samples == 3 && conv.alpha_sample < 0 &&
                             l.photometric == PHOTOMETRIC_RGB;
        const tmsize_t line_size = libtiff().TIFFScanlineSize(tif);
        const std::uint64_t expected = (std::uint64_t(width) * l.samples * l.bits + 7) / 8;
        if (line_size <= 0 || std::uint64_t(line_size) < expected)
            return tiff_failure("the rows have no size");
        // A strip at a time where strips are of a sensible size: each is read in one call, and
        // those above the region are not read at all, as every strip stands alone. A file of one
        // huge compressed strip is read a row at a time.
        constexpr std::uint64_t kMostStripBytes = std::uint64_t(8) << 20;
        std::uint32_t rows_per_strip = 0;
        libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
        rows_per_strip = std::min(rows_per_strip, height);
        const std::uint64_t strip_bytes = std::uint64_t(rows_per_strip) * std::uint64_t(line_size);
        sink.begin(int(width), int(height));
        if (rows_per_strip > 0 && strip_bytes <= kMostStripBytes) {
            std::vector<unsigned char> strip(static_cast<std::size_t>(strip_bytes));
            for (std::uint32_t y0 = 0; y0 < height && !sink.done(); y0 += rows_per_strip) {
                const std::uint32_t rows = std::min(rows_per_strip, height - y0);
                if (std::int64_t(y0) + rows <= sink.first_row()) continue;
                const tmsize_t want = tmsize_t(rows) * line_size;
                if (libtiff().TIFFReadEncodedStrip(tif, libtiff().TIFFComputeStrip(tif, y0, 0), strip.data(), want) != want)
                    return tiff_failure("a strip cannot be read");
                for (std::uint32_t i = 0; i < rows && !sink.done(); ++i) {
                    if (std::int64_t(y0) + i < sink.first_row()) continue;
                    const unsigned char* line = strip.data() + std::size_t(i) * std::size_t(line_size);
                    if (samples) {
                        sink.row_samples(int(y0 + i), line, false);
                        continue;
                    }
                    conv.convert(line, row.data());
                    sink.row(int(y0 + i), row.data());
                }
            }
        } else {
            std::vector<unsigned char> line(static_cast<std::size_t>(line_size));
            for (std::uint32_t y = 0; y < height && !sink.done(); ++y) {
                if (libtiff().TIFFReadScanline(tif, line.data(), y, 0) < 0) return tiff_failure("a row cannot be read");
                if (samples) {
                    sink.row_samples(int(y), line.data(), false);
                    continue;
                }
                conv.convert(line.data(), row.data());
                sink.row(int(y), row.data());
            }
        }
    } else {
        char why[1024] = {0};
        if (!libtiff().TIFFRGBAImageOK(tif, why))
            return std::string("this kind of TIFF picture cannot be shown: ") + why;
        std::uint32_t band = 0;
        if (libtiff().TIFFIsTiled(tif))
            libtiff().TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
        else
            libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
        band = std::max<std::uint32_t>(1, std::min(band, height));
        // A band of rows in 32 bits; the declared band size is checked before it is allocated.
        if (std::uint64_t(band) * width * 4 > sink.limits().max_decoder_bytes)
            return "the file's strips or tiles of " + size_text(width, band) +
                   " pixels need more memory than the " +
                   std::to_string(sink.limits().max_decoder_bytes >> 20) + " MB this program allows";
        std::vector<std::uint32_t> raster(std::size_t(band) * width);
        TIFFRGBAImage img;
        if (!libtiff().TIFFRGBAImageBegin(&img, tif, 0, why)) return std::string("the picture cannot be read: ") + why;
        img.req_orientation = ORIENTATION_TOPLEFT;
        sink.begin(int(width), int(height));
        std::string failure;
        for (std::uint32_t y0 = 0; y0 < height && !sink.done(); y0 += band) {
            const std::uint32_t rows = std::min(band, height - y0);
            img.row_offset = int(y0);
            img.col_offset = 0;
            if (!libtiff().TIFFRGBAImageGet(&img, raster.data(), width, rows)) {
                failure = tiff_failure("a strip or tile cannot be read");
                break;
            }
            for (std::uint32_t i = 0; i < rows; ++i) {
                std::uint32_t* p = &raster[std::size_t(i) * width];
                // libtiff packs red in the low byte: swap red and blue for 0xAARRGGBB.
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t v = p[x];
                    p[x] = (v & 0xff00ff00u) | ((v & 0xff) << 16) | ((v >> 16) & 0xff);
                }
                sink.row(int(y0 + i), p);
            }
        }
        libtiff().TIFFRGBAImageEnd(&img);
        if (!failure.empty()) return failure;
    }
    if (!t_tiff_error.empty()) return tiff_failure("");
    if (!sink.finish()) return "the picture's rows end early";
    return {};
}

}  // namespace kurvex::decode
