#include "app/ocr_words.h"

#include <dlfcn.h>
#include <tesseract/capi.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <type_traits>

#include "decode/picture.h"
#include "state/tick_labels.h"

namespace kurvex {

namespace {

constexpr int kEnlarge = 3;
// Ink in a band whose paper is white and darkest ink black.
constexpr int kInk = 128;

// The band with its own darkest ink made black: a thin typeface's antialiased strokes are grey
// throughout, lighter than the lines the whole picture's ink was measured on.
GreyPicture inked(const GreyPicture& part) {
    std::size_t histogram[256] = {};
    for (const std::uint8_t v : part.pixels) ++histogram[v];
    std::size_t seen = 0;
    int ink = 255;
    for (int v = 0; v < 256; ++v)
        if ((seen += histogram[v]) * 200 > part.pixels.size()) {
            ink = v;
            break;
        }
    GreyPicture out = part;
    if (ink < 40 || ink > 200) return out;  // black already, or nothing but paper
    for (std::uint8_t& v : out.pixels) v = std::uint8_t(std::clamp((int(v) - ink) * 255 / (255 - ink), 0, 255));
    return out;
}

}  // namespace

namespace {

struct Box {
    int x0, y0, x1, y1;  // inclusive
    int height() const { return y1 - y0 + 1; }
    int width() const { return x1 - x0 + 1; }
};

struct Word {
    Box box;
    std::vector<Box> pieces;  // left to right
};

// The words of a band: its dark pixels in connected pieces, pieces side by side on one line
// joined when the gap between them is less than half their height.
std::vector<Word> word_boxes(const GreyPicture& p) {
    std::vector<int> label(p.pixels.size(), -1);
    std::vector<Box> pieces;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(p.width) + std::size_t(x);
            if (p.pixels[i] >= kInk || label[i] >= 0) continue;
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
                        if (p.pixels[j] >= kInk || label[j] >= 0) continue;
                        label[j] = int(pieces.size());
                        stack.emplace_back(nx, ny);
                    }
            }
            pieces.push_back(b);
        }
    std::sort(pieces.begin(), pieces.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
    std::vector<Word> words;
    std::vector<bool> taken(pieces.size(), false);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (taken[i]) continue;
        Box w = pieces[i];
        std::vector<Box> parts{pieces[i]};
        taken[i] = true;
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t j = 0; j < pieces.size(); ++j) {
                if (taken[j]) continue;
                const Box& q = pieces[j];
                const int overlap = std::min(w.y1, q.y1) - std::max(w.y0, q.y0) + 1;
                const int gap = std::max(q.x0 - w.x1, w.x0 - q.x1) - 1;
                // Side by side on one line; a raised exponent or a minus sign overlaps a little.
                if (overlap >= std::min(w.height(), q.height()) / 3 && gap <= std::max(2, std::max(w.height(), q.height()) / 2)) {
                    w = {std::min(w.x0, q.x0), std::min(w.y0, q.y0), std::max(w.x1, q.x1), std::max(w.y1, q.y1)};
                    parts.push_back(q);
                    taken[j] = true;
                    grew = true;
                }
            }
        }
        // Specks and lines are no words.
        std::sort(parts.begin(), parts.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
        if (w.height() >= 5 && w.height() <= 80 && (w.x1 - w.x0) <= 40 * w.height()) words.push_back({w, std::move(parts)});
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

namespace {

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

// One Tesseract for one band's words, read a few pieces at a time.
class PieceReader {
public:
    explicit PieceReader(const GreyPicture& part) : part_(part) {
        ocr_ = Tesseract::get();
        if (!ocr_) return;
        api_ = ocr_->create();
        ok_ = api_ && ocr_->init(api_, nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
        if (ok_) ocr_->set_variable(api_, "debug_file", "/dev/null");
    }
    ~PieceReader() {
        if (!api_) return;
        ocr_->end(api_);
        ocr_->destroy(api_);
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;
    bool ok() const { return ok_; }

    // The text of the pieces, enlarged to some 32 pixels high with a white margin (the reader
    // misses glyphs that touch the edge); `only` limits the characters it may read.
    std::string read(const std::vector<Box>& pieces, const char* only = "") {
        if (pieces.empty()) return {};
        Box b = pieces.front();
        for (const Box& q : pieces)
            b = {std::min(b.x0, q.x0), std::min(b.y0, q.y0), std::max(b.x1, q.x1), std::max(b.y1, q.y1)};
        const int k = std::clamp((32 + b.height() - 1) / b.height(), kEnlarge, 8);
        const int margin = 12;
        const int bw = b.width(), bh = b.height();
        const int w = bw * k + 2 * margin, h = bh * k + 2 * margin;
        std::vector<std::uint8_t> big(std::size_t(w) * std::size_t(h), 255);
        // Only the pieces' own boxes: a raised exponent is read without the digits beside it.
        const auto inside = [&](int x, int y) {
            for (const Box& q : pieces)
                if (x >= q.x0 && x <= q.x1 && y >= q.y0 && y <= q.y1) return true;
            return false;
        };
        const auto at = [&](int x, int y) {
            return x >= b.x0 && y >= b.y0 && x <= b.x1 && y <= b.y1 && inside(x, y) ? double(part_.at(x, y)) : 255.0;
        };
        for (int y = 0; y < bh * k; ++y)
            for (int x = 0; x < bw * k; ++x) {
                // Bilinear: smooth edges read better than blocks.
                const double fx = (x + 0.5) / k - 0.5, fy = (y + 0.5) / k - 0.5;
                const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
                const double ax = fx - x0, ay = fy - y0;
                const double v = (at(b.x0 + x0, b.y0 + y0) * (1 - ax) + at(b.x0 + x0 + 1, b.y0 + y0) * ax) * (1 - ay) +
                                 (at(b.x0 + x0, b.y0 + y0 + 1) * (1 - ax) + at(b.x0 + x0 + 1, b.y0 + y0 + 1) * ax) * ay;
                big[std::size_t(y + margin) * std::size_t(w) + std::size_t(x + margin)] = std::uint8_t(std::lround(v));
            }
        ocr_->set_variable(api_, "tessedit_char_whitelist", only);
        const auto once = [&](tesseract::PageSegMode mode) {
            ocr_->set_page_seg_mode(api_, mode);
            ocr_->set_image(api_, big.data(), w, h, 1, w);
            const std::unique_ptr<char, decltype(ocr_->delete_text)> text(ocr_->text(api_), ocr_->delete_text);
            std::string t = text ? text.get() : "";
            while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
            return t;
        };
        std::string t = once(tesseract::PSM_SINGLE_LINE);
        // A lone digit is often not taken for a line: read it as one character.
        if (t.empty() && bw <= bh) t = once(tesseract::PSM_SINGLE_CHAR);
        return t;
    }

private:
    const GreyPicture& part_;
    const Tesseract* ocr_ = nullptr;
    TessBaseAPI* api_ = nullptr;
    bool ok_ = false;
};

constexpr const char* kNumberCharacters = "0123456789.,-+eE";

bool is_number(const std::string& t) { return tick_label_value(t).has_value(); }

// A label whose point was lost ("05", "-02") for the decimal it shows: no chart labels a tick
// with a leading zero.
std::string with_lost_point(std::string t) {
    if (t.empty()) return t;
    const std::size_t zero = t[0] == '-' ? 1 : 0;
    if (t.size() > zero + 1 && t[zero] == '0' && std::isdigit(static_cast<unsigned char>(t[zero + 1])) &&
        t.find_first_not_of("0123456789", zero) == std::string::npos)
        t.insert(zero + 1, ".");
    return t;
}

// The text of one word. Its pieces tell what the reader often misses: a minus sign (a short flat
// bar at mid-height before the digits) and a raised exponent (pieces standing clear above the
// digits' baseline, after them: "10" and a raised "3"; or after a raised caret: "10^3").
std::string read_word(PieceReader& reader, const GreyPicture& part, const Word& word) {
    std::vector<Box> pieces = word.pieces;
    int tall = 0;
    for (const Box& q : pieces) tall = std::max(tall, q.height());
    int baseline = 0;
    for (const Box& q : pieces)
        if (q.height() * 10 >= tall * 6) baseline = std::max(baseline, q.y1);
    const auto flat = [&](const Box& q) {
        return q.height() <= std::max(2, tall * 3 / 10) && q.width() * 2 >= q.height() * 3 && q.width() <= tall * 3 / 2;
    };
    bool minus = false;
    if (pieces.size() > 1 && flat(pieces.front())) {
        const double middle = (pieces.front().y0 + pieces.front().y1) / 2.0;
        if (middle > baseline - 0.85 * tall && middle < baseline - 0.15 * tall) {
            minus = true;
            pieces.erase(pieces.begin());
        }
    }
    std::string text;
    if (!pieces.empty()) {
        // Each column's ink, highest and lowest: columns whose ink stands clear above the digits'
        // baseline are raised, pieces touching or not.
        const int x0 = pieces.front().x0, n = word.box.x1 - x0 + 1;
        std::vector<int> high(std::size_t(n), -1), low(std::size_t(n), -1);
        std::vector<int> lows;
        for (int i = 0; i < n; ++i) {
            for (int y = word.box.y0; y <= word.box.y1; ++y)
                if (part.at(x0 + i, y) < kInk) {
                    if (high[std::size_t(i)] < 0) high[std::size_t(i)] = y;
                    low[std::size_t(i)] = y;
                }
            if (low[std::size_t(i)] >= 0) lows.push_back(low[std::size_t(i)]);
        }
        // The baseline: most digits reach down to it, and only a comma's tail goes lower.
        std::sort(lows.begin(), lows.end(), std::greater<int>());
        const int base_low = lows.empty() ? 0 : lows[lows.size() / 4];
        int top = base_low;
        for (int i = 0; i < n; ++i)
            if (low[std::size_t(i)] >= base_low - 1) top = std::min(top, high[std::size_t(i)]);
        const int h = base_low - top + 1;
        const auto inked = [&](int i) { return low[std::size_t(i)] >= 0; };
        const auto up = [&](int i) { return inked(i) && low[std::size_t(i)] < base_low - h * 3 / 10; };
        const auto thin = [&](int i) { return inked(i) && low[std::size_t(i)] - high[std::size_t(i)] + 1 <= std::max(2, h / 4); };
        // A minus: thin columns at one height, a level bar (a caret's columns climb and fall).
        const auto bar = [&](int a, int b) {
            int lo = 1 << 30, hi = -1, k = 0;
            for (int i = a; i <= b; ++i)
                if (inked(i)) {
                    if (!thin(i)) return false;
                    lo = std::min(lo, high[std::size_t(i)]), hi = std::max(hi, low[std::size_t(i)]), ++k;
                }
            return k >= std::max(2, h / 4) && hi - lo + 1 <= std::max(2, h / 4);
        };
        const auto region = [&](int a, int b) {
            Box r{x0 + a, word.box.y1, x0 + b, word.box.y0};
            for (int i = a; i <= b; ++i)
                if (inked(i)) r.y0 = std::min(r.y0, high[std::size_t(i)]), r.y1 = std::max(r.y1, low[std::size_t(i)]);
            return r;
        };
        const auto count = [&](int a, int b, auto which) {
            int k = 0;
            for (int i = a; i <= b; ++i) k += which(i) ? 1 : 0;
            return k;
        };
        // Raised columns at the end ("10" and a raised 3), or raised ones between the digits and more
        // digits on the baseline (a caret: "10^3").
        int raised_from = -1, raised_to = -1;
        int last = n - 1;
        while (last >= 0 && !inked(last)) --last;
        int i = last;
        while (i >= 0 && (!inked(i) || up(i))) --i;
        // A glyph is some columns wide: a digit's shaded edge is no raised glyph.
        const int glyph = std::max(2, h / 4);
        if (last >= 0 && i < last && count(i + 1, last, up) >= glyph && count(0, i, inked) >= 2) {
            raised_from = i + 1;
            while (!inked(raised_from)) ++raised_from;
            raised_to = last;
        } else {
            // The first run of raised columns wide enough for a glyph, with digits either side.
            for (int first = 0; first < n && raised_from < 0;) {
                if (!up(first)) {
                    ++first;
                    continue;
                }
                int end = first;
                while (end + 1 < n && (!inked(end + 1) || up(end + 1))) ++end;
                while (end > first && !inked(end)) --end;
                if (count(first, end, up) >= glyph && count(0, first - 1, [&](int k) { return inked(k) && !up(k); }) >= 2 &&
                    count(end + 1, n - 1, inked) >= 2)
                    raised_from = first, raised_to = end;
                first = end + 1;
            }
        }
        if (raised_from >= 0 && h >= 5) {
            bool exponent_minus = false;
            int e0 = raised_from, e1 = n - 1;
            if (raised_to == last) {
                // A raised minus first: a short flat bar.
                int f = e0;
                while (f <= e1 && thin(f)) ++f;
                // A bar apart from the digits after it.
                if (f <= e1 && !inked(f) && bar(e0, f - 1)) exponent_minus = true, e0 = f;
            } else {
                // The run's last glyph (after its last gap) may be a minus after the caret.
                int f = raised_to;
                while (f > raised_from && inked(f - 1)) --f;
                if (f > raised_from && bar(f, raised_to)) exponent_minus = true;
                e0 = raised_to + 1;
                int g = e0;
                while (g <= e1 && (thin(g) || !inked(g))) ++g;
                if (g <= e1 && g > e0 && !inked(g - 1) && bar(e0, g - 1)) exponent_minus = true, e0 = g;
            }
            while (e0 <= e1 && !inked(e0)) ++e0;
            const std::string base = as_digits(reader.read({region(0, raised_from - 1)}));
            if (base.size() >= 2 && base.compare(base.size() - 2, 2, "10") == 0) {
                const Box exponent = region(e0, e1);
                std::string power = e0 <= e1 ? reader.read({exponent}, "0123456789-") : std::string();
                if (!power.empty() && power[0] == '-') exponent_minus = true, power.erase(0, 1);
                // A lone upright stroke is a 1, which the reader often leaves unread.
                if (power.empty() && e0 <= e1 && exponent.width() * 3 <= exponent.height()) power = "1";
                const bool digits = !power.empty() && power.size() <= 3 &&
                                    power.find_first_not_of("0123456789") == std::string::npos;
                // An exponent that cannot be read leaves the label no number, never a plain 10.
                text = base + "^" + (digits ? (exponent_minus ? "-" : "") + power : "?");
            }
        }
    }
    if (text.empty()) {
        text = as_digits(reader.read(pieces));
        // Digits with stray marks between them are read again as digits only.
        if (!is_number(with_lost_point(text)) && text.find_first_of("0123456789") != std::string::npos)
            text = reader.read(pieces, kNumberCharacters);
        text = with_lost_point(text);
    }
    if (minus && !text.empty() && text[0] != '-') text = "-" + text;
    return text;
}

}  // namespace

std::vector<ReadWord> read_words_with_ocr(const GreyPicture& band, const std::atomic<bool>* stop) {
    const GreyPicture part = inked(band);
    std::vector<ReadWord> words;
    if (part.width <= 0 || part.height <= 0) return words;
    PieceReader reader(part);
    if (!reader.ok()) return words;
    for (const Word& w : word_boxes(part)) {
        if (stop && stop->load()) break;
        const std::string t = read_word(reader, part, w);
        if (t.empty()) continue;
        words.push_back({t, w.box.x0, w.box.y0, w.box.width(), w.box.height()});
    }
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

Proposal propose_from_picture(const std::string& path, std::string& why, const std::atomic<bool>* stop) {
    double scale = 1;
    const std::optional<GreyPicture> grey = grey_picture(path, 4000, scale, why);
    if (!grey) return {};
    Proposal p = propose_from_pixels(*grey, [stop](const GreyPicture& part) { return read_words_with_ocr(part, stop); });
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
