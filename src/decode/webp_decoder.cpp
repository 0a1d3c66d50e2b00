// WebP through libwebp's own cropping and scaling: the decoder reduces the region to the target
// as it goes and writes only the target's pixels, which then pass the row sink one to one.
// Lossless WebP keeps the whole picture while it decodes, so its cost is checked first.
#include <webp/decode.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decode/decoders.h"

namespace kurvex::decode {

std::string decode_webp(std::FILE* file, RowSink& sink, bool header_only) {
    if (std::fseek(file, 0, SEEK_END) != 0) return "the file cannot be read";
    const long size = std::ftell(file);
    std::rewind(file);
    if (size < 30) return "the WebP file is cut short";
    // The whole compressed file is read at once; its size is what is on disk, not a declared one.
    std::vector<std::uint8_t> data(std::size_t(header_only ? std::min<long>(size, 4096) : size));
    if (std::fread(data.data(), 1, data.size(), file) != data.size()) return "the file cannot be read";
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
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
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return "the WebP decoder cannot start";
    if (r.x != 0 || r.y != 0 || r.width != features.width || r.height != features.height) {
        config.options.use_cropping = 1;
        config.options.crop_left = int(r.x);
        config.options.crop_top = int(r.y);
        config.options.crop_width = int(r.width);
        config.options.crop_height = int(r.height);
    }
    // A part no larger than a few times the target (an enlargement, a small reduction) is
    // decoded at its own size and goes through the row sink like every other format; a larger
    // reduction is left to libwebp's own area-averaging scaler, which writes only the target.
    const bool own_size = r.width * r.height <= 4 * std::int64_t(t.width) * t.height;
    if (!own_size) {
        config.options.use_scaling = 1;
        config.options.scaled_width = t.width;
        config.options.scaled_height = t.height;
    }
    std::vector<std::uint32_t> part(own_size ? std::size_t(r.width * r.height) : 0);
    std::ptrdiff_t stride = 0;
    std::uint32_t* out = sink.direct_output(stride);
    int out_w = t.width, out_h = t.height;
    if (own_size) {
        out = part.data();
        stride = r.width;
        out_w = int(r.width), out_h = int(r.height);
    }
    config.output.colorspace = MODE_bgrA;  // premultiplied BGRA bytes: 0xAARRGGBB words
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(out);
    config.output.u.RGBA.stride = int(stride * 4);
    config.output.u.RGBA.size = std::size_t(stride) * 4 * std::size_t(out_h - 1) + std::size_t(out_w) * 4;
    const VP8StatusCode result = WebPDecode(data.data(), data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (result != VP8_STATUS_OK)
        return result == VP8_STATUS_NOT_ENOUGH_DATA ? "the WebP file ends before the picture does"
                                                    : "the WebP picture's data is damaged";
    if (own_size) {
        sink.begin(out_w, out_h, false, true);
        for (int y = 0; y < out_h; ++y) sink.row(y, &part[std::size_t(y) * std::size_t(out_w)]);
        return sink.finish() ? std::string() : "the picture's rows end early";
    }
    return {};
}

}  // namespace kurvex::decode
