// Netpbm pictures (P1 to P6: bitmaps, grey maps and pixel maps, as text or as bytes), a row at a
// time. Samples of up to 16 bits are scaled to 8 from the file's own maximum.
#include <cctype>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "decode/decoders.h"

namespace kurvex::decode {

namespace {

class PnmReader {
public:
    explicit PnmReader(std::FILE* f) : f_(f) {}

    // The next number of the header or of a text picture, past blanks and comments; -1 when
    // there is none (the file ends, or something else stands there).
    std::int64_t number() {
        int c = skip_blanks();
        if (c == EOF || !std::isdigit(c)) return -1;
        std::int64_t v = 0;
        while (c != EOF && std::isdigit(c)) {
            if (v < (std::int64_t(1) << 40)) v = v * 10 + (c - '0');
            c = std::fgetc(f_);
        }
        if (c != EOF) std::ungetc(c, f_);
        return v;
    }
    // A single 0 or 1 of a text bitmap, which need not be separated from the next.
    int bit() {
        const int c = skip_blanks();
        return c == '0' ? 0 : c == '1' ? 1 : -1;
    }
    // The one blank that ends the header before the bytes of a binary picture.
    bool end_of_header() {
        const int c = std::fgetc(f_);
        return c != EOF && std::isspace(c);
    }

private:
    int skip_blanks() {
        int c = std::fgetc(f_);
        for (;;) {
            if (c == '#') {
                while (c != EOF && c != '\n' && c != '\r') c = std::fgetc(f_);
            } else if (c != EOF && std::isspace(c)) {
                c = std::fgetc(f_);
            } else {
                return c;
            }
        }
    }
    std::FILE* f_;
};

}  // namespace

std::string decode_pnm(std::FILE* file, RowSink& sink, bool header_only) {
    const int p = std::fgetc(file), kind = std::fgetc(file) - '0';
    if (p != 'P' || kind < 1 || kind > 6) return "the file is not a Netpbm picture";
    PnmReader reader(file);
    const std::int64_t width = reader.number(), height = reader.number();
    if (width < 0 || height < 0) return "the picture's size cannot be read (the file is damaged)";
    const bool bitmap = kind == 1 || kind == 4, text = kind <= 3;
    const int channels = kind == 3 || kind == 6 ? 3 : 1;
    const std::int64_t maxval = bitmap ? 1 : reader.number();
    if (maxval < 1 || maxval > 65535) return "the picture's largest sample cannot be read (the file is damaged)";
    if (std::string refusal = sink.check_header(width, height); !refusal.empty() || header_only) return refusal;
    if (!text && !reader.end_of_header()) return "the picture's data cannot be found (the file is damaged)";

    const int w = int(width);
    const std::size_t sample_bytes = maxval > 255 ? 2 : 1;
    const std::size_t row_bytes =
        kind == 4 ? (std::size_t(w) + 7) / 8 : std::size_t(w) * std::size_t(channels) * sample_bytes;
    std::vector<unsigned char> bytes(text ? 0 : row_bytes);
    std::vector<std::uint32_t> samples(std::size_t(w) * std::size_t(channels));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    const auto scale = [maxval](std::uint32_t v) {
        return std::uint32_t((std::min<std::uint64_t>(v, std::uint64_t(maxval)) * 255 + std::uint64_t(maxval) / 2) /
                             std::uint64_t(maxval));
    };
    const char* const damaged = "the picture's rows end early (the file is damaged)";
    sink.begin(w, int(height));
    for (int y = 0; y < int(height) && !sink.done(); ++y) {
        if (kind == 4) {
            if (std::fread(bytes.data(), 1, row_bytes, file) != row_bytes) return damaged;
            for (int x = 0; x < w; ++x) samples[std::size_t(x)] = (bytes[std::size_t(x) / 8] >> (7 - x % 8)) & 1;
        } else if (kind == 1) {
            for (int x = 0; x < w; ++x) {
                const int b = reader.bit();
                if (b < 0) return damaged;
                samples[std::size_t(x)] = std::uint32_t(b);
            }
        } else if (text) {
            for (std::uint32_t& s : samples) {
                const std::int64_t v = reader.number();
                if (v < 0) return damaged;
                s = std::uint32_t(std::min<std::int64_t>(v, maxval));
            }
        } else {
            if (std::fread(bytes.data(), 1, row_bytes, file) != row_bytes) return damaged;
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = sample_bytes == 2 ? (std::uint32_t(bytes[2 * i]) << 8) | bytes[2 * i + 1] : bytes[i];
        }
        for (int x = 0; x < w; ++x) {
            std::uint32_t r, g, b;
            if (bitmap) {
                r = g = b = samples[std::size_t(x)] ? 0 : 255;  // 1 is black
            } else if (channels == 1) {
                r = g = b = scale(samples[std::size_t(x)]);
            } else {
                r = scale(samples[std::size_t(x) * 3]);
                g = scale(samples[std::size_t(x) * 3 + 1]);
                b = scale(samples[std::size_t(x) * 3 + 2]);
            }
            row[std::size_t(x)] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
        sink.row(y, row.data());
    }
    return sink.finish() ? std::string() : "the picture's rows end early";
}

}  // namespace kurvex::decode
