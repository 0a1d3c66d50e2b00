#include "app/ocr_words.h"

#include <dlfcn.h>
#include <tesseract/capi.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <type_traits>

#include "decode/picture.h"

namespace kurvex {

namespace {

constexpr int kEnlarge = 3;

// Tesseract, loaded the first time words are read rather than when the program starts: it brings
// some forty libraries with it, which every start would otherwise spend time and memory on.
struct Tesseract {
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIInit2) init = nullptr;
    decltype(&TessBaseAPISetVariable) set_variable = nullptr;
    decltype(&TessBaseAPISetPageSegMode) set_page_seg_mode = nullptr;
    decltype(&TessBaseAPISetImage) set_image = nullptr;
    decltype(&TessBaseAPIGetUTF8Text) text = nullptr;
    decltype(&TessDeleteText) delete_text = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;

    // Null when the library or one of its functions is missing.
    static const Tesseract* get() {
        static const std::optional<Tesseract> loaded = load();
        return loaded ? &*loaded : nullptr;
    }

private:
    static std::optional<Tesseract> load() {
        void* library = ::dlopen("libtesseract.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!library) library = ::dlopen("libtesseract.so", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::nullopt;
        Tesseract t;
        bool all = true;
        const auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            all = all && function;
        };
        find(t.create, "TessBaseAPICreate");
        find(t.init, "TessBaseAPIInit2");
        find(t.set_variable, "TessBaseAPISetVariable");
        find(t.set_page_seg_mode, "TessBaseAPISetPageSegMode");
        find(t.set_image, "TessBaseAPISetImage");
        find(t.text, "TessBaseAPIGetUTF8Text");
        find(t.delete_text, "TessDeleteText");
        find(t.end, "TessBaseAPIEnd");
        find(t.destroy, "TessBaseAPIDelete");
        if (!all) return std::nullopt;  // the library stays loaded: it is not unloaded safely
        return t;
    }
};

}  // namespace

namespace {

struct Box {
    int x0, y0, x1, y1;  // inclusive
    int height() const { return y1 - y0 + 1; }
};

// The words of a band: its dark pixels in connected pieces, pieces side by side on one line
// joined when the gap between them is less than half their height.
std::vector<Box> word_boxes(const GreyPicture& p) {
    std::vector<int> label(p.pixels.size(), -1);
    std::vector<Box> pieces;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(p.width) + std::size_t(x);
            if (p.pixels[i] >= 128 || label[i] >= 0) continue;
            Box b{x, y, x, y};
            label[i] = int(pieces.size());
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                b.x0 = std::min(b.x0, cx), b.x1 = std::max(b.x1, cx), b.y0 = std::min(b.y0, cy), b.y1 = std::max(b.y1, cy);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height) continue;
                        const std::size_t j = std::size_t(ny) * std::size_t(p.width) + std::size_t(nx);
                        if (p.pixels[j] >= 128 || label[j] >= 0) continue;
                        label[j] = int(pieces.size());
                        stack.emplace_back(nx, ny);
                    }
            }
            pieces.push_back(b);
        }
    std::sort(pieces.begin(), pieces.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
    std::vector<Box> words;
    std::vector<bool> taken(pieces.size(), false);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (taken[i]) continue;
        Box w = pieces[i];
        taken[i] = true;
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t j = 0; j < pieces.size(); ++j) {
                if (taken[j]) continue;
                const Box& q = pieces[j];
                const int overlap = std::min(w.y1, q.y1) - std::max(w.y0, q.y0) + 1;
                const int gap = std::max(q.x0 - w.x1, w.x0 - q.x1) - 1;
                // Side by side on one line; a raised exponent or a minus sign overlaps a little.
                if (overlap >= std::min(w.height(), q.height()) / 3 && gap <= std::max(2, w.height() / 2)) {
                    w = {std::min(w.x0, q.x0), std::min(w.y0, q.y0), std::max(w.x1, q.x1), std::max(w.y1, q.y1)};
                    taken[j] = true;
                    grew = true;
                }
            }
        }
        // Specks and lines are no words.
        if (w.height() >= 5 && w.height() <= 80 && (w.x1 - w.x0) <= 40 * w.height()) words.push_back(w);
    }
    return words;
}

// A word of digits with letters that look like digits ("O" for 0, "l" for 1, "z" for 2), as the
// reader gives a lone digit out of context, read as those digits. A word with any other letter
// stays as it is: it is no number, and the fit passes it over.
std::string as_digits(const std::string& word) {
    static const std::string kLike = "OoDQlI|zZSsB";
    static const std::string kDigit = "000011122558";
    bool digit = false;
    for (const char c : word) {
        if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
        else if (kLike.find(c) == std::string::npos && std::string(".,-+%").find(c) == std::string::npos)
            return word;
    }
    std::string out = word;
    for (char& c : out)
        if (const auto k = kLike.find(c); k != std::string::npos) c = kDigit[k];
    // A word made only of look-alikes ("Oo") is one character read twice over at most.
    if (!digit && out.size() > 1 && out.find_first_not_of(out[0]) == std::string::npos) out = out.substr(0, 1);
    return out;
}

}  // namespace

std::vector<ReadWord> read_words_with_ocr(const GreyPicture& part) {
    std::vector<ReadWord> words;
    if (part.width <= 0 || part.height <= 0) return words;
    const Tesseract* ocr = Tesseract::get();
    if (!ocr) return words;
    const std::unique_ptr<TessBaseAPI, decltype(ocr->destroy)> api(ocr->create(), ocr->destroy);
    if (!api || ocr->init(api.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return words;
    // One word at a time, a single line of it: single digits, which a page-wide reading misses,
    // are read this way.
    ocr->set_variable(api.get(), "debug_file", "/dev/null");
    for (const Box& b : word_boxes(part)) {
        // Enlarged with a white margin: the reader misses glyphs that touch the edge.
        const int margin = 12;
        const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
        const int w = bw * kEnlarge + 2 * margin, h = bh * kEnlarge + 2 * margin;
        std::vector<std::uint8_t> big(std::size_t(w) * std::size_t(h), 255);
        for (int y = 0; y < bh * kEnlarge; ++y)
            for (int x = 0; x < bw * kEnlarge; ++x)
                big[std::size_t(y + margin) * std::size_t(w) + std::size_t(x + margin)] =
                    part.at(b.x0 + x / kEnlarge, b.y0 + y / kEnlarge);
        const auto read = [&](tesseract::PageSegMode mode) {
            ocr->set_page_seg_mode(api.get(), mode);
            ocr->set_image(api.get(), big.data(), w, h, 1, w);
            const std::unique_ptr<char, decltype(ocr->delete_text)> text(ocr->text(api.get()), ocr->delete_text);
            std::string t = text ? text.get() : "";
            while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
            return t;
        };
        std::string t = read(tesseract::PSM_SINGLE_LINE);
        // A lone digit is often not taken for a line: read it as one character.
        if (t.empty() && bw <= bh) t = read(tesseract::PSM_SINGLE_CHAR);
        if (t.empty()) continue;
        t = as_digits(t);
        words.push_back({t, b.x0, b.y0, bw, bh});
    }
    ocr->end(api.get());
    return words;
}

std::optional<GreyPicture> grey_picture(const std::string& path, int max_side, double& scale, std::string& why) {
    const decode::Header header = decode::read_header(path);
    if (!header.ok()) {
        why = header.error.empty() ? "it is not a picture this program reads" : header.error;
        return std::nullopt;
    }
    scale = std::min(1.0, double(max_side) / double(std::max(header.width, header.height)));
    const int w = std::max(1, int(header.width * scale + 0.5)), h = std::max(1, int(header.height * scale + 0.5));
    std::vector<std::uint32_t> argb(std::size_t(w) * std::size_t(h));
    why = decode::decode(path, {}, decode::Size{w, h}, argb.data(), w);
    if (!why.empty()) return std::nullopt;
    GreyPicture g;
    g.width = w;
    g.height = h;
    g.pixels.resize(argb.size());
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t c = argb[i];
        const unsigned a = c >> 24;
        // Premultiplied over white.
        const unsigned r = ((c >> 16) & 255) + 255 - a, gr = ((c >> 8) & 255) + 255 - a, b = (c & 255) + 255 - a;
        g.pixels[i] = std::uint8_t(std::min(255u, (r * 299 + gr * 587 + b * 114) / 1000));
    }
    return g;
}

Proposal propose_from_picture(const std::string& path, std::string& why) {
    double scale = 1;
    const std::optional<GreyPicture> grey = grey_picture(path, 4000, scale, why);
    if (!grey) return {};
    Proposal p = propose_from_pixels(*grey, read_words_with_ocr);
    // Back to the picture's own pixels.
    if (scale != 1) {
        for (std::optional<AxisProposal>* axis : {&p.x, &p.y}) {
            if (!*axis) continue;
            AxisProposal& a = **axis;
            for (PicturePoint* q : {&a.p1, &a.p2, &a.evidence.from, &a.evidence.to}) q->x /= scale, q->y /= scale;
            for (LabelledTick& t : a.evidence.ticks) t.at.x /= scale, t.at.y /= scale;
        }
    }
    return p;
}

}  // namespace kurvex
