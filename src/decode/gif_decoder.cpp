// GIF through giflib: the first frame, placed on the logical screen, a row at a time (interlaced
// frames scatter their rows into the sink). A file that ends or breaks before the first frame's
// last row is refused.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "decode/decoders.h"
#include "decode/late_library.h"

namespace kurvex::decode {

namespace {

// giflib's functions, looked up when they are first needed.
struct GifLib {
    decltype(&::DGifOpen) DGifOpen = nullptr;
    decltype(&::DGifCloseFile) DGifCloseFile = nullptr;
    decltype(&::DGifGetRecordType) DGifGetRecordType = nullptr;
    decltype(&::DGifGetExtension) DGifGetExtension = nullptr;
    decltype(&::DGifExtensionToGCB) DGifExtensionToGCB = nullptr;
    decltype(&::DGifGetExtensionNext) DGifGetExtensionNext = nullptr;
    decltype(&::DGifGetImageDesc) DGifGetImageDesc = nullptr;
    decltype(&::DGifGetLine) DGifGetLine = nullptr;
    decltype(&::GifErrorString) GifErrorString = nullptr;

    // Opens libgif.so.7 and looks up each function; if any is missing this gives nullopt, so
    // late_table yields null and decode_gif refuses with its "not installed" text.
    static std::optional<GifLib> load() {
        LateLibrary library("libgif.so.7");
        GifLib t;
        library.find(t.DGifOpen, "DGifOpen");
        library.find(t.DGifCloseFile, "DGifCloseFile");
        library.find(t.DGifGetRecordType, "DGifGetRecordType");
        library.find(t.DGifGetExtension, "DGifGetExtension");
        library.find(t.DGifExtensionToGCB, "DGifExtensionToGCB");
        library.find(t.DGifGetExtensionNext, "DGifGetExtensionNext");
        library.find(t.DGifGetImageDesc, "DGifGetImageDesc");
        library.find(t.DGifGetLine, "DGifGetLine");
        library.find(t.GifErrorString, "GifErrorString");
        if (!library.complete()) return std::nullopt;
        return t;
    }
};

// Once the library has been found.
const GifLib& giflib() { return *late_table<GifLib>(); }

// giflib's reader: UserData is the FILE handed to DGifOpen, and the count actually read is
// returned, which is short at the file's end.
int read_from_file(GifFileType* gif, GifByteType* bytes, int n) {
    return int(std::fread(bytes, 1, std::size_t(n), static_cast<std::FILE*>(gif->UserData)));
}

std::string gif_failure(int code) {
    const char* text = giflib().GifErrorString(code);
    std::string s = text ? text : "the file cannot be read";
    // giflib's texts start with "Failed to read from given file", which says little more.
    return s + " (the file is damaged)";
}

// Closes the GIF on every return from decode_gif, failures included; a handle that DGifOpen did
// not give (null) is skipped.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int err = 0;
        if (gif) giflib().DGifCloseFile(gif, &err);
    }
};

}  // namespace

std::string decode_gif(std::FILE* file, RowSink& sink, bool header_only) {
    if (!late_table<GifLib>()) return "the GIF library (libgif.so.7) is not installed";
    int error = 0;
    GifCloser closer{giflib().DGifOpen(file, read_from_file, &error)};
    GifFileType* gif = closer.gif;
    if (!gif) return gif_failure(error);
    int transparent = -1;
    // Extension records are passed over until the first image descriptor, keeping the transparent
    // index of any graphics control block met before it; a terminate record first means there is
    // no frame.
    for (;;) {
        GifRecordType type;
        if (giflib().DGifGetRecordType(gif, &type) == GIF_ERROR) return gif_failure(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) return "the file holds no picture";
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (giflib().DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return gif_failure(gif->Error);
            // ext[0] is the block's length, and a graphics control block needs at least 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (giflib().DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            // The extension's remaining sub-blocks must be read before the next record type can
            // be.
            while (ext) {
                if (giflib().DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return gif_failure(gif->Error);
            }
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (giflib().DGifGetImageDesc(gif) == GIF_ERROR) return gif_failure(gif->Error);
    const GifImageDesc& d = gif->Image;
    // The screen holds the frame; a frame past the screen's edge widens it, as viewers do.
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t(d.Left) + d.Width);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t(d.Top) + d.Height);
    // A header-only call stops here with the refusal, which is empty when the size is accepted.
    if (std::string refusal = sink.check_header(width, height); !refusal.empty() || header_only)
        return refusal;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return "the picture has no colour table (the file is damaged)";
    std::array<std::uint32_t, 256> colours;
    // Indices past the table's colours stay opaque black; the transparent index becomes 0, fully
    // transparent.
    colours.fill(0xff000000u);
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType c = map->Colors[i];
        colours[i] = 0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
    }
    if (transparent >= 0 && transparent < 256) colours[transparent] = 0;

    // Around the first frame the screen is transparent.
    std::vector<std::uint32_t> row(std::size_t(width), 0);
    // At least one element, so data() is usable when the frame is zero wide.
    std::vector<GifPixelType> indices(std::size_t(std::max(1, d.Width)));
    auto frame_row = [&](int r) -> bool {
        if (d.Width > 0 && giflib().DGifGetLine(gif, indices.data(), d.Width) == GIF_ERROR) return false;
        // The frame's indices land at its offset in the screen row; columns outside it keep the 0
        // that each caller fills first.
        for (int x = 0; x < d.Width; ++x) row[std::size_t(d.Left + x)] = colours[indices[x]];
        (void)r;
        return true;
    };
    if (!d.Interlace) {
        sink.begin(int(width), int(height));
        // Rows above and below the frame go out transparent; the loop ends early once the sink is
        // done.
        for (std::int64_t y = 0; y < height && !sink.done(); ++y) {
            std::fill(row.begin(), row.end(), 0);
            if (y >= d.Top && y < d.Top + d.Height && !frame_row(int(y - d.Top)))
                return gif_failure(gif->Error);
            sink.row(int(y), row.data());
        }
    } else {
        sink.begin(int(width), int(height), true);
        std::fill(row.begin(), row.end(), 0);
        // Screen rows outside the frame are scattered first, then the frame's rows in giflib's
        // order. For example, a 10-row frame gives 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
        // and 9, each placed at d.Top plus its row.
        for (std::int64_t y = 0; y < height && !sink.stopped(); ++y)
            if (y < d.Top || y >= d.Top + d.Height) sink.scatter(int(y), 0, 1, int(width), row.data());
        // Rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
        static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int r = start[pass]; r < d.Height && !sink.stopped(); r += step[pass]) {
                std::fill(row.begin(), row.end(), 0);
                if (!frame_row(r)) return gif_failure(gif->Error);
                sink.scatter(int(d.Top + r), 0, 1, int(width), row.data());
            }
    }
    // finish is false when the sink did not receive every row it needs.
    return sink.finish() ? std::string() : "the picture's rows end early";
}

}  // namespace kurvex::decode
