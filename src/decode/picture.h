#pragma once
// Pictures read in rows (or tiles) and reduced on the fly, so that memory depends on the size
// asked for, not on the picture's own size. No toolkit: the view wraps the pixels it gets.
//
// Pixels are 32-bit 0xAARRGGBB with the colour premultiplied by alpha (opaque pictures have
// alpha 255 everywhere).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kurvex::decode {

struct Rect {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// What a file may cost before it is refused. The pixel limit protects against headers that
// declare absurd sizes; the memory limit bounds what a decoder itself needs beyond the rows it
// hands out (a progressive JPEG keeps coefficients of the whole picture, lossless WebP the whole
// picture); the scan limit stops JPEGs made of thousands of scans.
struct Limits {
    std::uint64_t max_pixels = 4'000'000'000ULL;
    // A side longer than this is refused too: decoders keep a few rows of the picture's width.
    std::int64_t max_side = 1 << 20;
    std::uint64_t max_decoder_bytes = 640ULL << 20;
    int max_jpeg_scans = 1000;
    // A part of a lossy WebP is cropped by libwebp at its own size; one reduced on the way that
    // would take more than this many pixels there is scaled by libwebp as it is decoded.
    std::int64_t max_webp_part_pixels = std::int64_t(8) << 20;
    // A decode still running after this many seconds of processor time, plus a little for each
    // megabyte of the file, is stopped and refused. A real picture's time goes mostly into reading its data,
    // so a large file may take its time; a small file that declares a huge, highly compressible picture (a
    // "bomb") is stopped within seconds. Six seconds leave a real gigapixel PNG (about 4 s on a
    // modest machine) room, and stop a bomb well within ten seconds. Zero or less: no limit.
    double max_seconds = 6;
    double seconds_per_file_megabyte = 0.01;
    // While a decode runs, called about every tenth of a second after the first (a window keeps
    // repainting through it).
    std::function<void()> progress;
};

enum class Format { Unknown, Jpeg, Png, Tiff, Bmp, Gif, Webp, Pnm };

struct Header {
    Format format = Format::Unknown;
    std::int64_t width = 0, height = 0;  // the picture's own size, as its header declares it
    std::string error;                   // why the file cannot be read; empty when it can
    bool ok() const { return error.empty() && format != Format::Unknown; }
};

// Reads only as much of the file as gives its format and size. A format none of the decoders
// reads gives Format::Unknown and no error (the caller may try another reader); a file that
// cannot be opened, or whose header is damaged or too large, gives an error.
Header read_header(const std::string& path, const Limits& limits = {});

// Decodes the part `region` of the picture (in its own pixels; an empty rectangle means the
// whole picture) reduced (or enlarged) to `target`, into out (target.height rows of `stride`
// pixels). Returns the reason on failure, an empty string on success. A picture whose data
// does not match its header, or is damaged anywhere, is refused whole.
std::string decode(const std::string& path, Rect region, Size target, std::uint32_t* out,
                   std::ptrdiff_t stride, const Limits& limits = {});

// Row y of a region (counted from its top), its width in pixels.
using RowVisitor = std::function<void(int y, const std::uint32_t* pixels)>;

// Whether a refusal came from the moment rather than from the file: the decode ran out of time
// (a busy machine) or of memory. The same read may succeed later.
bool transient_failure(const std::string& reason);

// Hands the rows of `region` (an empty rectangle means the whole picture) at the picture's own
// resolution to `visit`, top to bottom, as they are decoded, keeping no copy of the picture: one
// pass over a large scan costs little more than its decoding. Returns the reason on failure.
std::string stream_rows(const std::string& path, Rect region, const RowVisitor& visit, const Limits& limits = {});

// A whole picture at its own resolution, kept in the planes a JPEG stores: luma for every pixel
// and chroma at its own sampling, so the usual 4:2:0 file takes 1.5 bytes a pixel, and reading
// it skips the chroma upsampling and colour conversion of a full decode: a pixel's colour is
// made when it is asked for, as libjpeg's smooth upsampling and colour conversion make it.
class PicturePlanes {
public:
    struct Plane {
        const unsigned char* data = nullptr;
        std::size_t stride = 0;  // bytes from one row to the next
        int expand_x = 1, expand_y = 1;  // picture pixels across and down per sample: 1 or 2
        int width = 0, height = 0;       // samples that hold the picture (the rest is padding)
    };
    PicturePlanes(int width, int height, std::vector<Plane> planes, std::shared_ptr<void> memory, std::size_t bytes)
        : width_(width), height_(height), planes_(std::move(planes)), memory_(std::move(memory)), bytes_(bytes) {}
    int width() const { return width_; }
    int height() const { return height_; }
    // 0x00RRGGBB of pixel (x, y), which lies inside the picture.
    std::uint32_t rgb(int x, int y) const;
    // The opaque 0xFFRRGGBB pixels of a rectangle inside the picture, row by row into out, stride
    // pixels apart.
    void copy(int x, int y, int width, int height, std::uint32_t* out, std::ptrdiff_t stride) const;
    // The memory the planes take.
    std::size_t bytes() const { return bytes_; }

private:
    int width_, height_;
    std::vector<Plane> planes_;  // Y, Cb, Cr, or grey alone
    int chroma(const Plane& p, int x, int y) const;
    std::shared_ptr<void> memory_;
    std::size_t bytes_;
};

// The colours of a picture's planes, made a tile of kSide x kSide pixels at a time and kept for
// the tiles used most recently (at most max_tiles, 16 KB each): a loupe that moves about an area
// copies colours already made instead of making them again.
class RgbTiles {
public:
    static constexpr int kSide = 64;
    explicit RgbTiles(std::shared_ptr<const PicturePlanes> planes, std::size_t max_tiles = 256);
    const PicturePlanes& planes() const { return *planes_; }
    // As PicturePlanes::copy, with each pixel a block of repeat x repeat pixels of out (a
    // loupe's enlargement).
    void copy(int x, int y, int width, int height, std::uint32_t* out, std::ptrdiff_t stride, int repeat = 1);
    std::size_t tiles_made() const { return made_; }  // colours made so far, in tiles
    std::size_t tiles_held() const { return tiles_.size(); }

private:
    struct Tile {
        std::uint64_t key, used;
        std::vector<std::uint32_t> rgb;
    };
    const std::uint32_t* tile(int tx, int ty);
    std::shared_ptr<const PicturePlanes> planes_;
    std::size_t max_tiles_;
    std::vector<Tile> tiles_;
    std::unordered_map<std::uint64_t, std::size_t> where_;  // a tile's place in tiles_
    std::uint64_t clock_ = 0;
    std::size_t made_ = 0;
};

// The whole picture as planes, when its file keeps them: a JPEG of YCbCr (with the luma at full
// resolution) or of grey, in at most max_bytes. Any other picture gives no planes and no error,
// and is read in rows instead. Returns the reason on failure.
std::string read_planes(const std::string& path, std::unique_ptr<PicturePlanes>& out, const Limits& limits = {},
                        std::size_t max_bytes = SIZE_MAX);

// A file's identity at a moment: a picture replaced by another program between two reads of the
// same path shows as a different identity, and so does one rewritten in place with the same size
// and time stamp (its content fingerprint differs).
struct FileIdentity {
    std::int64_t size = -1;
    std::int64_t mtime_ns = 0;
    std::uint64_t inode = 0, device = 0;
    std::uint64_t content = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identity_of(const std::string& path);

// Why a path cannot be read as a picture file (a folder, a pipe, no permission, missing), in
// words for the user; empty when it is a readable regular file.
std::string file_problem(const std::string& path);

// Regions of one picture, read only while its file is the one the reader was made for.
class RegionReader {
public:
    explicit RegionReader(std::string path, Limits limits = {});
    const std::string& path() const { return path_; }
    // The region's rows at the picture's own resolution, streamed (see stream_rows); nothing is
    // kept for later reads. Refused when the file changed since the reader was made.
    std::string stream(Rect region, const RowVisitor& visit);
    // The whole picture as planes (see read_planes); refused when the file changed.
    std::string planes(std::unique_ptr<PicturePlanes>& out, std::size_t max_bytes = SIZE_MAX);

private:
    std::string path_;
    Limits limits_;
    FileIdentity identity_;
};

}  // namespace kurvex::decode
