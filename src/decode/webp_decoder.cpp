// WebP through libwebp's own cropping and scaling: the decoder reduces the region to the target
// as it goes and writes only the target's pixels, which then pass the row sink one to one. The
// file is fed to libwebp's incremental decoder in pieces, which lets go of the compressed data it
// has used, so a lossy picture never has its whole file in memory. Lossless WebP keeps the whole
// picture while it decodes, so its cost is checked first.
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "decode/decoders.h"
#include "decode/late_library.h"

namespace kurvex::decode {

namespace {

// libwebp's functions, looked up when they are first needed.
struct LibWebP {
    decltype(&::WebPGetFeaturesInternal) WebPGetFeaturesInternal = nullptr;
    decltype(&::WebPInitDecoderConfigInternal) WebPInitDecoderConfigInternal = nullptr;
    decltype(&::WebPIDecode) WebPIDecode = nullptr;
    decltype(&::WebPIAppend) WebPIAppend = nullptr;
    decltype(&::WebPIDelete) WebPIDelete = nullptr;
    decltype(&::WebPFreeDecBuffer) WebPFreeDecBuffer = nullptr;

    static std::optional<LibWebP> load() {
        LateLibrary library("libwebp.so.7");
        LibWebP t;
        library.find(t.WebPGetFeaturesInternal, "WebPGetFeaturesInternal");
        library.find(t.WebPInitDecoderConfigInternal, "WebPInitDecoderConfigInternal");
        library.find(t.WebPIDecode, "WebPIDecode");
        library.find(t.WebPIAppend, "WebPIAppend");
        library.find(t.WebPIDelete, "WebPIDelete");
        library.find(t.WebPFreeDecBuffer, "WebPFreeDecBuffer");
        if (!library.complete()) return std::nullopt;
        return t;
    }
};

// Once the library has been found.
const LibWebP& libwebp() { return *late_table<LibWebP>(); }

}  // namespace

std::string decode_webp(std::FILE* file, RowSink& sink, bool header_only) {
    if (!late_table<LibWebP>()) return "the WebP library (libwebp.so.7) is not installed";
    // The features need the header and the chunks before the picture's (a colour profile, say):
    // the file's start is read in growing pieces until they are all there.
    std::vector<std::uint8_t> data;
    WebPBitstreamFeatures features;
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    for (std::size_t want = 4096; status == VP8_STATUS_NOT_ENOUGH_DATA && want <= (64u << 20); want *= 4) {
        const std::size_t had = data.size();
        data.resize(want);
        data.resize(had + std::fread(data.data() + had, 1, want - had, file));
        if (data.size() < 30) return "the WebP file is cut short";
        status = libwebp().WebPGetFeaturesInternal(data.data(), data.size(), &features, WEBP_DECODER_ABI_VERSION);
        if (data.size() < want) break;  // the whole file is read
    }
    std::rewind(file);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) return "the WebP file ends before the picture does";
    if (status != VP8_STATUS_OK) return "the WebP file's header is damaged";
    if (std::string refusal = sink.check_header(features.width, features.height); !refusal.empty())
        return refusal;
    if (features.has_animation) return "animated WebP pictures are not read";
    if (features.format == 2 &&
        std::uint64_t(features.width) * std::uint64_t(features.height) * 4 > sink.limits().max_decoder_bytes)
        return "the lossless WebP picture of " + size_text(features.width, features.height) +
               " pixels would need more memory than this program allows";
    if (header_only) return {};

    const Rect r = sink.region();
    const Size t = sink.target();
    const Rect whole{0, 0, features.width, features.height};
    // The part libwebp decodes. Cropped, libwebp 1.2 shifts the colour of a lossy picture at odd
    // offsets, smears it along the crop's edges and misplaces its alpha below the picture's top:
    // a lossy part is cropped at even offsets with a pixel more on each side (from the top when
    // it has alpha), decoded at its own size, and the part asked for taken from that.
    Rect e = r;
    if (features.format != 2 && r != whole) {
        e.x = std::max<std::int64_t>(0, r.x - 1) & ~std::int64_t(1);
        e.y = features.has_alpha ? 0 : std::max<std::int64_t>(0, r.y - 1) & ~std::int64_t(1);
        e.width = std::min(whole.width, r.x + r.width + 1) - e.x;
        e.height = std::min(whole.height, r.y + r.height + 1) - e.y;
        if (std::uint64_t(e.width) * std::uint64_t(e.height) * 4 > sink.limits().max_decoder_bytes)
            return "a part of " + size_text(r.width, r.height) + " pixels of this lossy WebP picture of " +
                   size_text(features.width, features.height) +
                   " pixels would need more memory than this program allows";
    }
    WebPDecoderConfig config;
    if (!libwebp().WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION))
        return "the WebP decoder cannot start";
    if (e != whole) {
        config.options.use_cropping = 1;
        config.options.crop_left = int(e.x);
        config.options.crop_top = int(e.y);
        config.options.crop_width = int(e.width);
        config.options.crop_height = int(e.height);
    }
    // A part no larger than a few times the target (an enlargement, a small reduction) is
    // decoded at its own size and goes through the row sink like every other format; a larger
    // reduction is left to libwebp's own area-averaging scaler, which writes only the target.
    bool own_size = e != r || r.width * r.height <= 4 * std::int64_t(t.width) * t.height;
    // A part reduced on the way would hold all of its own pixels (a zoomed view's band of a large
    // picture: hundreds of MB). Past the limit it is scaled by libwebp too: straight to the target
    // when it is not cropped; else with its margin, to about the target's size, and the part of
    // that which is the region passes the row sink one to one, placed within half a pixel.
    const std::int64_t kMaxOwnPart = sink.limits().max_webp_part_pixels;
    Rect in_part{r.x - e.x, r.y - e.y, r.width, r.height};
    int part_w = int(e.width), part_h = int(e.height);
    const bool large_reduction = own_size && e.width * e.height > kMaxOwnPart && r.width >= t.width &&
                                 r.height >= t.height && (r.width > t.width || r.height > t.height);
    if (large_reduction && e == r) own_size = false;
    if (large_reduction && e != r) {
        const double fx = double(t.width) / double(r.width), fy = double(t.height) / double(r.height);
        in_part = {std::llround(double(r.x - e.x) * fx), std::llround(double(r.y - e.y) * fy), t.width, t.height};
        part_w = int(std::max<std::int64_t>(in_part.x + t.width, std::llround(double(e.width) * fx)));
        part_h = int(std::max<std::int64_t>(in_part.y + t.height, std::llround(double(e.height) * fy)));
        config.options.use_scaling = 1;
        config.options.scaled_width = part_w;
        config.options.scaled_height = part_h;
    } else if (!own_size) {
        config.options.use_scaling = 1;
        config.options.scaled_width = t.width;
        config.options.scaled_height = t.height;
    }
    std::vector<std::uint32_t> part(own_size ? std::size_t(part_w) * std::size_t(part_h) : 0);
    std::ptrdiff_t stride = 0;
    std::uint32_t* out = sink.direct_output(stride);
    int out_w = t.width, out_h = t.height;
    if (own_size) {
        out = part.data();
        stride = part_w;
        out_w = part_w, out_h = part_h;
    }
    config.output.colorspace = MODE_bgrA;  // premultiplied BGRA bytes: 0xAARRGGBB words
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(out);
    config.output.u.RGBA.stride = int(stride * 4);
    config.output.u.RGBA.size = std::size_t(stride) * 4 * std::size_t(out_h - 1) + std::size_t(out_w) * 4;
    WebPIDecoder* decoder = libwebp().WebPIDecode(nullptr, 0, &config);
    if (!decoder) return "the WebP decoder cannot start";
    data.resize(256 << 10);
    VP8StatusCode result = VP8_STATUS_SUSPENDED;
    while (result == VP8_STATUS_SUSPENDED && !sink.out_of_time()) {
        const std::size_t n = std::fread(data.data(), 1, data.size(), file);
        if (n == 0) break;
        result = libwebp().WebPIAppend(decoder, data.data(), n);
    }
    const bool read_error = std::ferror(file) != 0;
    libwebp().WebPIDelete(decoder);
    libwebp().WebPFreeDecBuffer(&config.output);
    if (read_error) return "the file cannot be read";
    if (result != VP8_STATUS_OK)
        return result == VP8_STATUS_SUSPENDED || result == VP8_STATUS_NOT_ENOUGH_DATA
                   ? "the WebP file ends before the picture does"
                   : "the WebP picture's data is damaged";
    if (own_size) {
        sink.begin(int(in_part.width), int(in_part.height), false, true);
        for (std::int64_t y = 0; y < in_part.height; ++y)
            sink.row(int(y), &part[std::size_t((y + in_part.y) * part_w + in_part.x)]);
        return sink.finish() ? std::string() : "the picture's rows end early";
    }
    return {};
}

}  // namespace kurvex::decode
