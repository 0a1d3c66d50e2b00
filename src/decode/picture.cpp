/*
 * Picture files are checked, opened, identified by their first bytes and handed to the matching
 * format decoder, which writes into a RowSink. read_header, decode, stream_rows and read_planes
 * each open the file through open_picture, which first runs file_problem. Each then sniffs the
 * format with format_of and, except read_planes, calls run, which turns allocation failures into
 * the kNoMemory refusal. decode and read_planes give the sink extra processor time in proportion
 * to the file size, and transient_failure recognises the time and memory refusals by their text.
 * RegionReader records a FileIdentity when it is made and refuses every later read once
 * identity_of gives a different one.
 */
#include "decode/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "decode/decoders.h"
#include "files/file_kind.h"

namespace kurvex::decode {

namespace {

// The starts lambda checks the length before comparing, so a short read never matches a longer
// signature: a 2-byte file "BM" gives Bmp, a 1-byte file gives Unknown.
Format sniff(const unsigned char* b, std::size_t n) {
    auto starts = [&](const char* magic, std::size_t len, std::size_t at = 0) {
        return n >= at + len && std::memcmp(b + at, magic, len) == 0;
    };
    if (starts("\xff\xd8\xff", 3)) return Format::Jpeg;
    if (starts("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::Gif;
    if (starts("BM", 2)) return Format::Bmp;
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return Format::Tiff;
    // WebP needs "RIFF" at offset 0 and "WEBP" at offset 8, so all 12 bytes that format_of reads
    // are needed for it.
    if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return Format::Webp;
    // Netpbm: "P1" to "P6" and a blank (the PAM of "P7" is not read).
    if (n >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' && std::strchr(" \t\r\n#", b[2]) && b[2])
        return Format::Pnm;
    return Format::Unknown;
}

// Closes the stream whenever the calling function returns, early error returns included; a null
// stream is left alone.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

// Opens a picture file for reading; a folder, a pipe or a device is refused before it is opened
// (opening a pipe would wait for a writer).
std::FILE* open_picture(const std::string& path, std::string& error) {
    error = file_problem(path);
    if (!error.empty()) return nullptr;
    // Reached only when file_problem found nothing. If the open still fails, the error is a fresh
    // file_problem description when there is one, otherwise the strerror text.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // Decoders read a few kilobytes at a time; a larger buffer saves most of the system calls.
    if (f) std::setvbuf(f, nullptr, _IOFBF, 256 << 10);
    if (!f)
        error = file_problem(path).empty() ? std::string("the file cannot be opened: ") + std::strerror(errno)
                                           : file_problem(path);
    return f;
}

// Only the TIFF decoder is given the path rather than the open stream; Unknown falls through to
// the not-a-picture message.
std::string run_decoder(Format format, const std::string& path, std::FILE* f, RowSink& sink, bool header_only) {
    switch (format) {
        case Format::Jpeg:
            return decode_jpeg(f, sink, header_only);
        case Format::Png:
            return decode_png(f, sink, header_only);
        case Format::Tiff:
            return decode_tiff(path, sink, header_only);
        case Format::Bmp:
            return decode_bmp(f, sink, header_only);
        case Format::Gif:
            return decode_gif(f, sink, header_only);
        case Format::Webp:
            return decode_webp(f, sink, header_only);
        case Format::Pnm:
            return decode_pnm(f, sink, header_only);
        case Format::Unknown:
            break;
    }
    return "the file is not a picture this program can read";
}

// transient_failure matches these two texts: kNoMemory as the whole reason, kStoppedByTime as a
// piece of the longer message decode builds around it.
const char* const kNoMemory = "there is not enough memory to read the picture";
const char* const kStoppedByTime = " s of work, far longer than a file of this size needs, and was stopped";

// A failed allocation (the decoders' own buffers, a large target) refuses the picture like any
// other fault: the program goes on with what it held before.
std::string run(Format format, const std::string& path, std::FILE* f, RowSink& sink, bool header_only) {
    try {
        return run_decoder(format, path, f, sink, header_only);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const std::length_error&) {
        return kNoMemory;
    }
}

// Twelve bytes are enough for every signature, WebP's being the longest. sniff looks only at the n
// bytes actually read, and the rewind lets the decoder start again at byte 0.
Format format_of(std::FILE* f) {
    unsigned char magic[12] = {0};
    const std::size_t n = std::fread(magic, 1, sizeof magic, f);
    std::rewind(f);
    return sniff(magic, n);
}

}  // namespace

// Checks run from the path to the kind of file, then to read permission, then to size. An empty
// regular file is refused here, so no decoder is handed zero bytes.
std::string file_problem(const std::string& path) {
    struct stat st;
    if (path.empty()) return "no file is named";
    if (::stat(path.c_str(), &st) != 0) {
        switch (errno) {
            case ENOENT:
                return "the file does not exist";
            case ENOTDIR:
                return "a part of the path is not a folder";
            case EACCES:
                return "you do not have permission to open a folder on the path";
            case ENAMETOOLONG:
                return "the path is too long";
            case ELOOP:
                return "the path has a loop of links";
            default:
                return std::string("the file cannot be reached: ") + std::strerror(errno);
        }
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a picture file";
    if (S_ISFIFO(st.st_mode)) return "it is a pipe, not a picture file";
    if (S_ISSOCK(st.st_mode)) return "it is a socket, not a picture file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a picture file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (::access(path.c_str(), R_OK) != 0)
        return errno == EACCES ? "you do not have permission to read the file"
                               : std::string("the file cannot be read: ") + std::strerror(errno);
    if (st.st_size == 0) return "the file is empty";
    return {};
}

Header read_header(const std::string& path, const Limits& limits) {
    Header h;
    // open_picture writes its reason straight into h.error. An unknown format returns with an
    // empty error, so ok() is false without any error text.
    FileCloser file{open_picture(path, h.error)};
    if (!file.f) return h;
    h.format = format_of(file.f);
    if (h.format == Format::Unknown) return h;
    std::uint32_t pixel = 0;
    // A 1x1 sink backed by one local pixel is enough here, because with header_only the sink
    // serves only the size check and the own_width and own_height it records.
    RowSink sink({}, {1, 1}, &pixel, 1, limits);
    h.error = run(h.format, path, file.f, sink, true);
    h.width = sink.own_width();
    h.height = sink.own_height();
    return h;
}

std::string decode(const std::string& path, Rect region, Size target, std::uint32_t* out,
                   std::ptrdiff_t stride, const Limits& limits) {
    std::string error;
    FileCloser file{open_picture(path, error)};
    if (!file.f) return error;
    const Format format = format_of(file.f);
    RowSink sink(region, target, out, stride, limits);
    struct stat st;
    if (::fstat(fileno(file.f), &st) == 0)
        sink.allow_more_seconds(double(st.st_size) / 1e6 * limits.seconds_per_file_megabyte);
    error = run(format, path, file.f, sink, false);
    // A stop by time replaces whatever error the decoder returned, and the message gives the
    // declared size and the whole seconds allowed (6.12 prints as "6").
    if (sink.stopped()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.0f", sink.seconds_allowed());
        return "the picture of " + size_text(sink.own_width(), sink.own_height()) +
               " pixels was still not decoded after " + seconds + kStoppedByTime +
               " (the file is damaged or made to exhaust the program)";
    }
    return error;
}

bool transient_failure(const std::string& reason) {
    return reason == kNoMemory || reason.find(kStoppedByTime) != std::string::npos;
}

std::string stream_rows(const std::string& path, Rect region, const RowVisitor& visit, const Limits& limits) {
    std::string error;
    FileCloser file{open_picture(path, error)};
    if (!file.f) return error;
    const Format format = format_of(file.f);
    RowSink sink(region, visit, limits);
    error = run(format, path, file.f, sink, false);
    // An interlaced picture is gathered a band at a time, the file decoded again for each band;
    // past a few bands the passes would take longer than a refusal is worth.
    constexpr int kMostBands = 16;
    // The first pass ran above; each further band rewinds and decodes again. The refusal comes
    // when band reaches 16, so at most 16 passes run in all, the first included.
    for (int band = 1; error.empty() && sink.more_bands(); ++band) {
        if (band == kMostBands)
            return "the interlaced picture of " + size_text(sink.own_width(), sink.own_height()) +
                   " pixels is too large to be read row by row";
        std::rewind(file.f);
        error = run(format, path, file.f, sink, false);
    }
    return error;
}

std::string read_planes(const std::string& path, std::unique_ptr<PicturePlanes>& out, const Limits& limits,
                        std::size_t max_bytes) {
    // out is emptied first, so a failed or non-JPEG call never leaves planes from an earlier one.
    out.reset();
    std::string error;
    FileCloser file{open_picture(path, error)};
    if (!file.f) return error;
    // A picture that is not a JPEG returns an empty reason with out still null, which callers take
    // as "read it in rows".
    if (format_of(file.f) != Format::Jpeg) return {};
    // The visitor discards every row; the sink is here only for its limits and its time allowance.
    RowSink sink({}, [](int, const std::uint32_t*) {}, limits);
    struct stat st;
    if (::fstat(fileno(file.f), &st) == 0)
        sink.allow_more_seconds(double(st.st_size) / 1e6 * limits.seconds_per_file_megabyte);
    try {
        error = decode_jpeg_planes(file.f, sink, out, max_bytes);
    } catch (const std::bad_alloc&) {
        error = kNoMemory;
    }
    // Planes already built when an error occurs are thrown away, so out is either complete or
    // null.
    if (!error.empty()) out.reset();
    return error;
}

FileIdentity identity_of(const std::string& path) {
    FileIdentity id;
    struct stat st;
    // If stat fails, the identity keeps its defaults, with size -1.
    if (::stat(path.c_str(), &st) != 0) return id;
    id.size = st.st_size;
    // Seconds and nanoseconds make one count: 2 s and 5 ns give 2000000005.
    id.mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.inode = st.st_ino;
    id.device = st.st_dev;
    // content is set only when a fingerprint is returned; otherwise it stays 0.
    if (const auto content = content_fingerprint(path)) id.content = *content;
    return id;
}

// identity_ is computed from path_ rather than path because path has already been moved from. This
// relies on path_ being declared, and so initialised, before identity_.
RegionReader::RegionReader(std::string path, Limits limits)
    : path_(std::move(path)), limits_(limits), identity_(identity_of(path_)) {}

std::string RegionReader::stream(Rect region, const RowVisitor& visit) {
    // Each read repeats the stat and content fingerprint and compares them with those taken at
    // construction.
    if (identity_of(path_) != identity_) return "the picture file has changed since it was loaded";
    return stream_rows(path_, region, visit, limits_);
}

std::string RegionReader::planes(std::unique_ptr<PicturePlanes>& out, std::size_t max_bytes) {
    out.reset();
    // out is emptied before the identity check, so a refused call also leaves it null.
    if (identity_of(path_) != identity_) return "the picture file has changed since it was loaded";
    return read_planes(path_, out, limits_, max_bytes);
}

}  // namespace kurvex::decode
