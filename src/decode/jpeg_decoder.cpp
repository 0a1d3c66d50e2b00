// JPEG through libjpeg-turbo: its DCT scaling does the reduction by 2, 4 or 8, the row sink the
// rest. A progressive file keeps coefficients of the whole picture, so its cost is checked from
// the header before decoding, libjpeg's own allocations are capped, scans are counted, and the
// first sign of damaged data stops the decode.

#include <sys/mman.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "decode/decoders.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace kurvex::decode {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 200] = {0};
    int max_scans = 1000;
    RowSink* sink = nullptr;  // asked for the time left while libjpeg reads the scans
};

void on_error(j_common_ptr cinfo) {
    auto* m = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (m->message[0] == 0) (*cinfo->err->format_message)(cinfo, m->message);
    std::longjmp(m->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    // Level -1 is damaged data, which libjpeg would paper over with grey: such a picture is
    // refused at once rather than decoded to the end first.
    if (level == -1) {
        auto* m = reinterpret_cast<ErrorManager*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, m->message);
        std::snprintf(m->message + std::strlen(m->message), 200, " (the file is damaged)");
        std::longjmp(m->jump, 1);
    }
}

void on_progress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* m = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (d->input_scan_number > m->max_scans) {
        std::snprintf(m->message, sizeof m->message,
                      "the file holds more than %d scans, which no real picture needs", m->max_scans);
        std::longjmp(m->jump, 1);
    }
    if (m->sink && m->sink->out_of_time()) {
        std::snprintf(m->message, sizeof m->message, "the decode ran out of time");
        std::longjmp(m->jump, 1);
    }
}

// A file of several scans keeps the coefficients of the whole picture while it is decoded: two
// bytes a sample, for every component. Such a file past the memory limit is refused up front.
std::string multi_scan_refusal(j_decompress_ptr cinfo, const RowSink& sink) {
    if (!jpeg_has_multiple_scans(cinfo) && !cinfo->arith_code) return {};
    std::uint64_t need = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const auto& comp = cinfo->comp_info[c];
        const std::uint64_t bw = (std::uint64_t(cinfo->image_width) * comp.h_samp_factor +
                                  std::uint64_t(cinfo->max_h_samp_factor) * 8 - 1) /
                                 (std::uint64_t(cinfo->max_h_samp_factor) * 8);
        const std::uint64_t bh = (std::uint64_t(cinfo->image_height) * comp.v_samp_factor +
                                  std::uint64_t(cinfo->max_v_samp_factor) * 8 - 1) /
                                 (std::uint64_t(cinfo->max_v_samp_factor) * 8);
        need += bw * bh * 64 * 2;
    }
    if (need <= sink.limits().max_decoder_bytes) return {};
    return "the file declares a progressive picture of " + size_text(cinfo->image_width, cinfo->image_height) +
           " pixels, whose decoding would need " + std::to_string(need >> 20) + " MB, more than the " +
           std::to_string(sink.limits().max_decoder_bytes >> 20) + " MB this program allows";
}

// libjpeg reads the file through this, 64 KB at a time rather than the 4 KB of its own reader of
// files: libjpeg-turbo decodes its Huffman codes the fast way only while the buffer holds enough
// for a whole MCU at its longest (3 KB for 4:2:0), so a small buffer sends much of every
// picture through the slow way. The end of the file is met as libjpeg's own reader meets it.
struct FileSource {
    jpeg_source_mgr pub;
    std::FILE* file;
    JOCTET* buffer;
    bool start_of_file;
};
constexpr std::size_t kSourceBytes = std::size_t(64) << 10;

void source_init(j_decompress_ptr cinfo) {
    reinterpret_cast<FileSource*>(cinfo->src)->start_of_file = true;
}

boolean source_fill(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<FileSource*>(cinfo->src);
    std::size_t n = std::fread(s->buffer, 1, kSourceBytes, s->file);
    if (n == 0) {
        if (s->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    s->start_of_file = false;
    return TRUE;
}

void source_skip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* s = reinterpret_cast<FileSource*>(cinfo->src);
    while (count > long(s->pub.bytes_in_buffer)) {
        count -= long(s->pub.bytes_in_buffer);
        source_fill(cinfo);
    }
    s->pub.next_input_byte += count;
    s->pub.bytes_in_buffer -= std::size_t(count);
}

void source_term(j_decompress_ptr) {}

// In libjpeg's own memory, freed with the decompressor, so that nothing here needs destroying
// when an error jumps out.
void read_from(j_decompress_ptr cinfo, std::FILE* file) {
    auto* s = static_cast<FileSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(FileSource)));
    s->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBytes));
    s->file = file;
    s->start_of_file = true;
    s->pub.init_source = source_init;
    s->pub.fill_input_buffer = source_fill;
    s->pub.skip_input_data = source_skip;
    s->pub.resync_to_restart = jpeg_resync_to_restart;
    s->pub.term_source = source_term;
    s->pub.bytes_in_buffer = 0;
    s->pub.next_input_byte = nullptr;
    cinfo->src = &s->pub;
}

// Routes libjpeg's errors and progress to `errors` (whose jump the caller sets next).
void prepare(jpeg_decompress_struct& cinfo, ErrorManager& errors, jpeg_progress_mgr& progress, RowSink& sink) {
    errors.max_scans = sink.limits().max_jpeg_scans;
    errors.sink = &sink;
    progress.progress_monitor = on_progress;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = on_error;
    errors.pub.emit_message = on_message;
}

// Reads the header and gives the refusal of its declared size, if any. libjpeg's errors jump
// from here to the caller's setjmp, so nothing here has a destructor while libjpeg runs.
// (jpeg_create_decompress keeps the error manager but clears the progress monitor: set after.)
std::string read_header(j_decompress_ptr cinfo, std::FILE* file, RowSink& sink, jpeg_progress_mgr& progress) {
    jpeg_create_decompress(cinfo);
    cinfo->progress = &progress;
    cinfo->mem->max_memory_to_use = long(sink.limits().max_decoder_bytes);
    read_from(cinfo, file);
    jpeg_read_header(cinfo, TRUE);
    const std::string refusal = sink.check_header(cinfo->image_width, cinfo->image_height);
    return refusal.empty() ? multi_scan_refusal(cinfo, sink) : refusal;
}

}  // namespace

std::string decode_jpeg(std::FILE* file, RowSink& sink, bool header_only) {
    // Everything with a destructor lives outside the part that a decoder error jumps out of.
    std::vector<std::uint32_t> row;
    std::vector<unsigned char> cmyk;
    std::string refusal;

    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    prepare(cinfo, errors, progress, sink);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return refusal.empty() ? std::string(errors.message) : refusal;
    }
    refusal = read_header(&cinfo, file, sink, progress);
    if (!refusal.empty() || header_only) {
        jpeg_destroy_decompress(&cinfo);
        return refusal;
    }
    const bool is_cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // The DCT reduces by 2, 4 or 8 (libjpeg-turbo has fast code for these, not for the other
    // eighths): the largest that still leaves the region at least as large as the target does
    // most of the reduction, the row sink the rest.
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(sink.reduction_allowed());
    // Reduced, the smooth chroma upsampling is averaged away anyway; the plain one is faster.
    cinfo.do_fancy_upsampling = cinfo.scale_denom == 1 ? TRUE : FALSE;
    cinfo.out_color_space = is_cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA bytes: 0xAARRGGBB words
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    sink.begin(width, height);
    row.resize(std::size_t(width));
    if (is_cmyk) cmyk.resize(std::size_t(width) * 4);
    // A region narrower than the picture: only its columns (widened to whole blocks) go through
    // the inverse DCT, upsampling and colour conversion, and land at their place in the row.
    JDIMENSION crop_x = 0, crop_w = JDIMENSION(width);
    if (sink.first_col() > 0 || sink.last_col() + 1 < width) {
        crop_x = JDIMENSION(sink.first_col());
        crop_w = JDIMENSION(sink.last_col() + 1 - sink.first_col());
        jpeg_crop_scanline(&cinfo, &crop_x, &crop_w);
    }
    while (cinfo.output_scanline < cinfo.output_height && !sink.done()) {
        const int y = int(cinfo.output_scanline);
        if (y < sink.first_row()) {
            jpeg_skip_scanlines(&cinfo, JDIMENSION(sink.first_row() - y));
            continue;
        }
        JSAMPROW r = is_cmyk ? cmyk.data() : reinterpret_cast<JSAMPROW>(row.data() + crop_x);
        jpeg_read_scanlines(&cinfo, &r, 1);
        if (is_cmyk) {
            // Adobe writes CMYK inverted: each stored value is 255 minus the ink.
            for (JDIMENSION x = 0; x < crop_w; ++x) {
                const unsigned char* p = &cmyk[std::size_t(x) * 4];
                const unsigned k = p[3];
                row[crop_x + x] = 0xff000000u | ((p[0] * k / 255) << 16) | ((p[1] * k / 255) << 8) | (p[2] * k / 255);
            }
        }
        sink.row(y, row.data());
    }
    if (cinfo.output_scanline < cinfo.output_height)
        jpeg_abort_decompress(&cinfo);  // the region ends above the picture's end
    else
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (!sink.finish()) return "the picture's rows end early";
    return {};
}

namespace {

// The memory of planes let go is kept, one block, for the next planes read: a trace reads a
// picture's planes at every press, and fresh pages would be cleared by the kernel as they are
// first touched, which on a virtual machine costs a fifth of the press. While kept, the block's
// pages are the system's to take back whenever it needs them (then they come back cleared).
class SparePlaneMemory {
public:
    // A block of at least `size` bytes, page-aligned, for as long as the returned pointer lives.
    static std::shared_ptr<void> take(std::size_t size) {
        void* block = nullptr;
        std::size_t length = 0;
        {
            const std::lock_guard lock(mutex_);
            if (spare_ && spare_length_ >= size) {
                block = spare_, length = spare_length_;
                spare_ = nullptr;
            }
        }
        if (!block) {
            length = size;
            block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) return nullptr;
        }
        return std::shared_ptr<void>(block, [length](void* p) { give_back(p, length); });
    }

private:
    // The larger of this block and the one kept is kept, up to kMostKept.
    static void give_back(void* block, std::size_t length) {
        constexpr std::size_t kMostKept = std::size_t(256) << 20;
        if (length > kMostKept) return void(::munmap(block, length));
        ::madvise(block, length, MADV_FREE);
        const std::lock_guard lock(mutex_);
        if (spare_ && spare_length_ >= length) return void(::munmap(block, length));
        if (spare_) ::munmap(spare_, spare_length_);
        spare_ = block, spare_length_ = length;
    }
    static inline std::mutex mutex_;
    static inline void* spare_ = nullptr;
    static inline std::size_t spare_length_ = 0;
};

// Where the decoder writes each component: straight into its plane. Each call of
// jpeg_read_raw_data hands over one row of MCUs, max_v_samp_factor x 8 picture rows, as
// v_samp_factor x 8 rows of each component; planes are padded to whole blocks both ways.
// (Kept out of the function that libjpeg's errors jump out of.)
struct PlaneLayout {
    std::vector<PicturePlanes::Plane> planes;
    std::vector<std::size_t> offsets;
    std::vector<std::vector<JSAMPROW>> rows;
    std::vector<JSAMPARRAY> arrays;
    unsigned char* base = nullptr;

    // The bytes all planes take.
    [[gnu::noinline]] std::size_t plan(const jpeg_decompress_struct& cinfo) {
        std::size_t total = 0;
        for (int c = 0; c < cinfo.num_components; ++c) {
            const auto& comp = cinfo.comp_info[c];
            PicturePlanes::Plane p;
            p.stride = std::size_t(comp.width_in_blocks) * 8;
            p.expand_x = cinfo.max_h_samp_factor / comp.h_samp_factor;
            p.expand_y = cinfo.max_v_samp_factor / comp.v_samp_factor;
            p.width = int(comp.downsampled_width);
            p.height = int(comp.downsampled_height);
            planes.push_back(p);
            offsets.push_back(total);
            rows.emplace_back(std::size_t(comp.v_samp_factor) * 8);
            total += p.stride * std::size_t(cinfo.total_iMCU_rows) * rows.back().size();
        }
        arrays.resize(planes.size());
        return total;
    }
    [[gnu::noinline]] void place(unsigned char* memory) {
        base = memory;
        for (std::size_t c = 0; c < planes.size(); ++c) planes[c].data = base + offsets[c];
    }
    // The row pointers for MCU row m.
    JSAMPIMAGE mcu_row(int m) {
        for (std::size_t c = 0; c < planes.size(); ++c) {
            const std::size_t n = rows[c].size();
            for (std::size_t r = 0; r < n; ++r)
                rows[c][r] = base + offsets[c] + (std::size_t(m) * n + r) * planes[c].stride;
            arrays[c] = rows[c].data();
        }
        return arrays.data();
    }
};

}  // namespace

std::string decode_jpeg_planes(std::FILE* file, RowSink& sink, std::unique_ptr<PicturePlanes>& out,
                               std::size_t max_bytes) {
    // Everything with a destructor lives outside the part that a decoder error jumps out of.
    std::shared_ptr<void> memory;
    PlaneLayout layout;
    std::string refusal;

    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    prepare(cinfo, errors, progress, sink);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return refusal.empty() ? std::string(errors.message) : refusal;
    }
    refusal = read_header(&cinfo, file, sink, progress);
    // Planes are kept for grey and for YCbCr at 4:4:4, 4:2:2 or 4:2:0, which is nearly every
    // JPEG a camera, scanner or chart tool writes; anything else is read in rows.
    bool keeps_planes = (cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1) ||
                        (cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3);
    for (int c = 0; keeps_planes && c < cinfo.num_components; ++c) {
        const auto& comp = cinfo.comp_info[c];
        const bool same = comp.h_samp_factor == cinfo.max_h_samp_factor && comp.v_samp_factor == cinfo.max_v_samp_factor;
        const bool half_across = comp.h_samp_factor * 2 == cinfo.max_h_samp_factor;
        const bool half_down = comp.v_samp_factor * 2 == cinfo.max_v_samp_factor;
        keeps_planes = c == 0 ? same
                              : same || (half_across && (half_down || comp.v_samp_factor == cinfo.max_v_samp_factor));
    }
    if (!refusal.empty() || !keeps_planes) {
        jpeg_destroy_decompress(&cinfo);
        return refusal;
    }
    cinfo.raw_data_out = TRUE;
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    const std::size_t total = layout.plan(cinfo);
    if (total > max_bytes) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    // Left uninitialised (the decoder writes every byte), in plain pages: 2 MB pages save page
    // faults but the kernel clears each as it is first touched, which cost more than it saved.
    memory = SparePlaneMemory::take(total);
    if (!memory) {
        jpeg_destroy_decompress(&cinfo);
        return "there is not enough memory to read the picture of " + size_text(width, height) + " pixels";
    }
    layout.place(static_cast<unsigned char*>(memory.get()));
    for (int m = 0; m < int(cinfo.total_iMCU_rows); ++m) {
        if (jpeg_read_raw_data(&cinfo, layout.mcu_row(m), JDIMENSION(cinfo.max_v_samp_factor * 8)) == 0) break;
        if (sink.out_of_time()) {
            jpeg_destroy_decompress(&cinfo);
            return "the decode ran out of time";
        }
    }
    if (cinfo.output_scanline < cinfo.output_height) {
        jpeg_destroy_decompress(&cinfo);
        return "the picture's rows end early";
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out = std::make_unique<PicturePlanes>(width, height, std::move(layout.planes), std::move(memory), total);
    return {};
}

}  // namespace kurvex::decode
