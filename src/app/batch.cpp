/*
 * Runs the batch command. It parses the options, expands the inputs (list files, folders, PDF page
 * ranges) into one numbered list with output names that do not repeat, takes the share chosen by
 * --shard, and processes the pictures on several threads through the callback it is given. Rows
 * are kept in input order whatever order they finish in, then written out as a joined CSV, a
 * tab-separated results table and an HTML review page. merge_batches reads the results tables of
 * several shares back, which read_results_table parses in the format results_table writes,
 * restores the whole list's order by number and writes the same joined outputs.
 */
#include "app/batch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "files/atomic_file.h"
#include "files/bounded_read.h"
#include "files/file_kind.h"

namespace kurvex {

namespace fs = std::filesystem;

namespace {

std::optional<double> number(const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    // std::from_chars takes no leading '+' or spaces, so " 1" and "+1" are refused. It does accept
    // "inf" and "nan", and the std::isfinite check turns those away.
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> whole_number(const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    // A value too large for an int makes from_chars report out of range, so "99999999999" gives
    // nothing.
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

// "X,Y" or "X,Y:NAME".
std::optional<BatchExtraction> extraction(const std::string& text, BatchExtraction::Kind kind) {
    BatchExtraction e;
    e.kind = kind;
    std::string place = text;
    // The text is split at the first colon, and the place at its first comma. For example,
    // "2.5,10:upper" gives X 2.5, Y 10 and the series "upper". "1,2:" is refused for its empty
    // name, and "1,2,3" is refused because "2,3" is not a number.
    if (const auto colon = text.find(':'); colon != std::string::npos) {
        place = text.substr(0, colon);
        e.series = text.substr(colon + 1);
        if (e.series.empty()) return std::nullopt;
    }
    const auto comma = place.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto x = number(place.substr(0, comma)), y = number(place.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    e.X = *x;
    e.Y = *y;
    return e;
}

bool is_picture_name(const fs::path& p) {
    static const std::set<std::string> kPictures = {".png", ".jpg", ".jpeg", ".jpe", ".jfif", ".gif", ".bmp",
                                                    ".dib", ".tif", ".tiff", ".webp", ".pbm", ".pgm", ".ppm", ".pnm"};
    std::string ext = p.extension().string();
    // The extension is lowered first, so "A.PNG" and "a.Png" both count as pictures.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return kPictures.count(ext) > 0;
}

std::string html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A file name as a link's address: every byte but the plain ones percent-encoded.
std::string link(const std::string& name) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Letters, digits and "-._~" pass through unchanged. Each other byte becomes % and two
        // capital hex digits; for example, a space becomes "%20".
        if (std::isalnum(u) || std::string_view("-._~").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::string tsv_field(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // The backslash is escaped first of all, so a name can never hold a raw tab or line break.
        // This keeps one row per line and exactly six fields when read_results_table splits on
        // tabs.
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string tsv_unfield(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end is kept as it is. After a backslash, t, n and r become their
        // control characters and any other character stands for itself, so "\\\\" gives one
        // backslash.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        // Every separator adds a part, so empty parts are kept. "a,,b" gives three parts and ""
        // gives one empty part.
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string csv_field(const std::string& text) {
    // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
    // doubled. For example, a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The whole file, or why not (unreadable, or longer than `limit`).
std::optional<std::string> read_bounded_file(const std::string& path, std::size_t limit, std::string& text) {
    BoundedRead r = read_file_bounded(path, limit);
    // The return value runs the other way round: nothing means success, and text means the reason
    // for failure. The size is given in whole MB, so a limit of 64 << 20 reads "64 MB".
    if (!r.ok) return r.error;
    if (r.truncated) return "it is larger than " + std::to_string(limit >> 20) + " MB";
    text = std::move(r.bytes);
    return std::nullopt;
}

void write_or_stop(const std::string& path, const std::string& bytes) {
    std::string error;
    // A write that fails throws BatchStop. This ends the run instead of marking one picture as
    // failed.
    if (!write_file_atomically(path, bytes, error)) throw BatchStop{"cannot write \"" + path + "\": " + error};
}

int exit_status(const std::vector<BatchRow>& rows) {
    bool doubtful = false;
    for (const BatchRow& r : rows) {
        // One failed picture decides the status (1) at once. Otherwise, any doubtful picture gives
        // 3, and all done gives 0, as the usage text states.
        if (r.result.status == BatchResult::Failed) return 1;
        doubtful = doubtful || r.result.status == BatchResult::Doubtful;
    }
    return doubtful ? 3 : 0;
}

std::string summary(const std::vector<BatchRow>& rows) {
    std::size_t counts[3] = {0, 0, 0};
    // The counts are indexed by the status's value, and the text below reads index 0 as done, 1 as
    // doubtful and 2 as failed.
    for (const BatchRow& r : rows) ++counts[r.result.status];
    return std::to_string(rows.size()) + (rows.size() == 1 ? " picture: " : " pictures: ") +
           std::to_string(counts[0]) + " done, " + std::to_string(counts[1]) + " doubtful, " +
           std::to_string(counts[2]) + " failed.";
}

}  // namespace

const char* status_word(BatchResult::Status status) {
    switch (status) {
    case BatchResult::Done: return "done";
    case BatchResult::Doubtful: return "doubtful";
    case BatchResult::Failed: return "failed";
    }
    // Reached only for a value outside the three cases, which is then shown as failed.
    return "failed";
}

std::string batch_usage_text() {
    return "usage: kurvex batch [options] PICTURE|FOLDER|@LIST ... --out DIR\n"
           "       kurvex batch --merge DIR ... --out DIR\n"
           "  --template PROJECT    take the calibration (in the picture's own pixels) and the series\n"
           "  --propose-axes        calibrate each picture from its own tick labels\n"
           "  --trace X,Y[:NAME]    trace the curve through graph point X,Y into series NAME (repeatable)\n"
           "  --markers X,Y[:NAME]  take every marker like the one at X,Y into series NAME (repeatable)\n"
           "  --tolerance T         how far a colour may be from the curve's (1 to 100)\n"
           "  -j N                  pictures at once (default: one for each core)\n"
           "  --shard I/N           take every N-th input from the I-th (I from 1 to N)\n"
           "Exit status: 0 all done, 3 some doubtful, 1 some failed, 2 a wrong line.\n";
}

std::optional<BatchOptions> parse_batch_arguments(const std::vector<std::string>& args, std::string& error) {
    BatchOptions o;
    bool merging = false, options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inline_value;
        // Only options starting with "--" take the "--opt=value" form, and only before "--". After
        // "--", every argument is an input.
        if (!options_end && arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // The lambda takes the inline value or else the next argument, and moves i past that
        // argument. When neither is there, it sets `error` and gives nothing.
        const auto value = [&]() -> std::optional<std::string> {
            if (inline_value) return inline_value;
            if (i + 1 < args.size()) return args[++i];
            error = arg + " needs a value";
            return std::nullopt;
        };
        // Any argument that does not start with '-', an empty argument and a lone "-" are all
        // names. Before --merge they are inputs; after it they are merge folders.
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            (merging ? o.merge : o.inputs).push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--out") {
            const auto v = value();
            if (!v) return std::nullopt;
            o.out_dir = *v;
        } else if (arg == "--template") {
            const auto v = value();
            if (!v) return std::nullopt;
            o.template_project = *v;
        } else if (arg == "--propose-axes") {
            o.propose_axes = true;
        } else if (arg == "--trace" || arg == "--markers") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto e = extraction(*v, arg == "--trace" ? BatchExtraction::Trace : BatchExtraction::Markers);
            if (!e) {
                error = arg + " takes X,Y or X,Y:NAME in graph units, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.extractions.push_back(*e);
        } else if (arg == "--tolerance") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto t = number(*v);
            if (!t || *t < 1 || *t > 100) {
                error = "--tolerance takes a number from 1 to 100, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.tolerance = *t;
        } else if (arg == "-j" || arg == "--jobs" || (arg.rfind("-j", 0) == 0 && arg.size() > 2 && arg[1] == 'j')) {
            std::string v;
            if (arg.size() > 2 && arg[1] == 'j') {
                v = arg.substr(2);
            } else {
                const auto given = value();
                if (!given) return std::nullopt;
                v = *given;
            }
            const auto n = whole_number(v);
            if (!n || *n < 1 || *n > 1024) {
                error = "-j takes a number of pictures from 1 to 1024, not \"" + v + "\"";
                return std::nullopt;
            }
            o.jobs = *n;
        } else if (arg == "--shard") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto slash = v->find('/');
            const auto i_of = slash == std::string::npos ? std::nullopt : whole_number(v->substr(0, slash));
            const auto n_of = slash == std::string::npos ? std::nullopt : whole_number(v->substr(slash + 1));
            // For example, "2/3" means share 2 of 3. "0/3", "4/3" and "3" without a slash are
            // refused.
            if (!i_of || !n_of || *n_of < 1 || *i_of < 1 || *i_of > *n_of) {
                error = "--shard takes I/N with I from 1 to N, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.shard = *i_of;
            o.shards = *n_of;
        } else if (arg == "--merge") {
            merging = true;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (o.out_dir.empty()) {
        error = "--out DIR names the folder the outputs go to";
        return std::nullopt;
    }
    if (merging) {
        if (o.merge.empty()) {
            error = "--merge needs the folders of the shares' outputs";
            return std::nullopt;
        }
        // Names given before --merge are share folders too. "a --merge b c" merges a, b and c, in
        // that order.
        o.merge.insert(o.merge.begin(), o.inputs.begin(), o.inputs.end());
        o.inputs.clear();
        return o;
    }
    if (o.inputs.empty()) {
        error = "no pictures were named";
        return std::nullopt;
    }
    // Checked only for a real run; a merge needs no calibration.
    if (!o.template_project && !o.propose_axes) {
        error = "each picture needs a calibration: --template PROJECT or --propose-axes";
        return std::nullopt;
    }
    return o;
}

namespace {

bool is_pdf_name(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pdf";
}

// "2-4,7" as pages; nothing for anything else.
std::optional<std::vector<int>> page_list(const std::string& text) {
    std::vector<int> pages;
    for (const std::string& part : split(text, ',')) {
        const auto dash = part.find('-');
        // Without a dash the whole part is the first page, and the last page is the same. "2-4,7"
        // gives 2, 3, 4 and 7. "4-2", an empty part and a range of more than 100000 pages are
        // refused.
        const auto first = whole_number(part.substr(0, dash));
        const auto last = dash == std::string::npos ? first : whole_number(part.substr(dash + 1));
        if (!first || !last || *first < 1 || *last < *first || *last - *first > 100000) return std::nullopt;
        for (int p = *first; p <= *last; ++p) pages.push_back(p);
    }
    return pages;
}

}  // namespace

std::optional<std::vector<BatchInput>> batch_inputs(const std::vector<std::string>& inputs, std::string& error,
                                                    const PageCount& page_count) {
    std::vector<std::string> paths;
    for (const std::string& input : inputs) {
        std::error_code ec;
        // A lone "@" is not a list; it falls through and is used as a path.
        if (input.size() > 1 && input[0] == '@') {
            const fs::path list = input.substr(1);
            std::string text;
            if (const auto why = read_bounded_file(list.string(), 64 << 20, text)) {
                error = "the list \"" + list.string() + "\" cannot be read: " + *why;
                return std::nullopt;
            }
            std::istringstream lines(text);
            std::string line;
            while (std::getline(lines, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Blank lines and lines starting with '#' are skipped. Relative names are taken
                // from the list's own folder, not from the working folder.
                if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
                const fs::path p(line);
                paths.push_back(p.is_relative() ? (list.parent_path() / p).string() : line);
            }
        } else if (fs::is_directory(input, ec)) {
            std::vector<std::string> found;
            // A folder is read one level deep, keeping only regular files with a picture or PDF
            // extension. They are sorted by path so the order does not depend on the filesystem.
            for (const auto& entry : fs::directory_iterator(input, ec))
                if (entry.is_regular_file(ec) && (is_picture_name(entry.path()) || is_pdf_name(entry.path().string())))
                    found.push_back(entry.path().string());
            if (ec) {
                error = "the folder \"" + input + "\" cannot be read: " + ec.message();
                return std::nullopt;
            }
            std::sort(found.begin(), found.end());
            paths.insert(paths.end(), found.begin(), found.end());
        } else {
            paths.push_back(input);
        }
    }
    std::vector<BatchInput> out;
    std::set<std::string> taken;
    const auto add = [&](const std::string& path, int page) {
        std::string stem = fs::path(path).stem().string();
        if (stem.empty()) stem = "picture";
        if (page > 0) stem += "-p" + std::to_string(page);
        std::string name = stem;
        // Names repeat across folders and pages. A second "chart.png" becomes "chart-2", the next
        // "chart-3", and so on. A PDF page adds "-p" and its number, as in "doc-p2".
        for (int k = 2; taken.count(name); ++k) name = stem + "-" + std::to_string(k);
        taken.insert(name);
        // The number is the 1-based place in the whole list, before sharding. merge_batches sorts
        // on it later.
        out.push_back({path, page, name, out.size() + 1});
    };
    for (const std::string& path : paths) {
        // "doc.pdf:2-4": the pages named, when the part before the colon is a PDF.
        const auto colon = path.rfind(':');
        // The colon is taken from the right, and the part before it must be a PDF name. So
        // "C:/x.png" is still a plain path.
        if (colon != std::string::npos && is_pdf_name(path.substr(0, colon))) {
            const auto pages = page_list(path.substr(colon + 1));
            if (!pages) {
                error = "\"" + path + "\" names no pages: write them as doc.pdf:2-4,7";
                return std::nullopt;
            }
            for (int p : *pages) add(path.substr(0, colon), p);
        } else if (is_pdf_name(path)) {
            const std::optional<int> count = page_count ? page_count(path) : std::nullopt;
            // Without a page counter, or when it gives nothing or 0, the PDF is taken as one page.
            for (int p = 1; p <= std::max(1, count.value_or(1)); ++p) add(path, p);
        } else {
            add(path, 0);
        }
    }
    return out;
}

std::vector<BatchInput> share_of(const std::vector<BatchInput>& all, int shard, int shards) {
    std::vector<BatchInput> out;
    if (shards < 1 || shard < 1) return out;
    // The inputs are taken every N-th, starting at the I-th. With 7 inputs, share 2 of 3 gets
    // indices 1 and 4, which are inputs 2 and 5. A share past the end gets nothing.
    for (std::size_t i = std::size_t(shard - 1); i < all.size(); i += std::size_t(shards)) out.push_back(all[i]);
    return out;
}

std::string shown_path(const BatchInput& input) {
    return input.page > 0 ? input.path + ":" + std::to_string(input.page) : input.path;
}

std::string project_output(const BatchInput& input) { return input.name + ".dig"; }
std::string csv_output(const BatchInput& input) { return input.name + ".csv"; }
std::string overlay_output(const BatchInput& input) { return input.name + "-overlay.png"; }

std::string review_page(const std::vector<BatchRow>& rows) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Batch review</title>\n"
        "<style>\nbody { font-family: sans-serif; margin: 1em; }\n"
        "table { border-collapse: collapse; }\ntd, th { border: 1px solid #bbb; padding: 4px 8px; "
        "vertical-align: top; text-align: left; }\n"
        "img { width: 240px; }\ntd.done { color: #1a7f37; }\ntd.doubtful { color: #b35900; font-weight: bold; }\n"
        "td.failed { color: #c00; font-weight: bold; }\ntr.doubtful { background: #fff6e8; }\n"
        "tr.failed { background: #ffecec; }\n</style>\n</head>\n<body>\n<h1>Batch review</h1>\n";
    out += "<p>" + html(summary(rows)) + " <a href=\"all.csv\">All points (CSV)</a></p>\n";
    // The pictures that need a look, each a link to its row.
    std::string look;
    // The pictures that are not done are listed in row order. The link's fragment is the
    // percent-encoded name, and each row's id is the HTML-escaped name.
    for (const BatchRow& r : rows)
        if (r.result.status != BatchResult::Done)
            look += std::string(look.empty() ? "" : ", ") + "<a href=\"#" + link(r.input.name) + "\">" +
                    html(r.input.name) + "</a> (" + status_word(r.result.status) + ")";
    if (!look.empty()) out += "<p>Needs a look: " + look + "</p>\n";
    out += "<table>\n<tr><th>Overlay</th><th>Picture</th><th>Status</th><th>Points</th><th>Files</th></tr>\n";
    for (const BatchRow& r : rows) {
        const char* word = status_word(r.result.status);
        out += "<tr id=\"" + html(r.input.name) + "\" class=\"" + word + "\">";
        // A picture that failed with no points gets an empty overlay cell and no file links. The
        // same condition, turned around, guards the links below.
        if (r.result.status == BatchResult::Failed && r.result.points == 0)
            out += "<td></td>";
        else
            out += "<td><a href=\"" + link(overlay_output(r.input)) + "\"><img src=\"" + link(overlay_output(r.input)) +
                   "\" alt=\"" + html(r.input.name) + "\"></a></td>";
        out += "<td>" + html(r.input.name) + "<br><small>" + html(shown_path(r.input)) + "</small></td>";
        out += "<td class=\"" + std::string(word) + "\">" + word;
        if (!r.result.reason.empty()) out += "<br><small>" + html(r.result.reason) + "</small>";
        out += "</td><td>" + std::to_string(r.result.points) + "</td><td>";
        if (r.result.status != BatchResult::Failed || r.result.points > 0)
            out += "<a href=\"" + link(csv_output(r.input)) + "\">CSV</a> <a href=\"" + link(project_output(r.input)) +
                   "\">project</a>";
        out += "</td></tr>\n";
    }
    out += "</table>\n</body>\n</html>\n";
    return out;
}

std::string results_table(const std::vector<BatchRow>& rows) {
    std::string out = "number\tname\tpath\tstatus\tpoints\treason\n";
    // The page is not a column of its own: it travels inside the shown path ("doc.pdf:3"). It
    // therefore comes back as page 0 when read.
    for (const BatchRow& r : rows)
        out += std::to_string(r.input.number) + '\t' + tsv_field(r.input.name) + '\t' + tsv_field(shown_path(r.input)) + '\t' + status_word(r.result.status) + '\t' +
               std::to_string(r.result.points) + '\t' + tsv_field(r.result.reason) + '\n';
    return out;
}

std::optional<std::vector<BatchRow>> read_results_table(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    std::vector<BatchRow> rows;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (number == 1) {
            // The heading must match exactly, byte for byte.
            if (line != "number\tname\tpath\tstatus\tpoints\treason") {
                error = "line 1 is not the heading of a batch's results";
                return std::nullopt;
            }
            continue;
        }
        // Blank lines after the heading are skipped, not refused.
        if (line.empty()) continue;
        std::vector<std::string> f = split(line, '\t');
        const bool six = f.size() == 6;
        const auto place = six ? whole_number(f[0]) : std::nullopt;
        const auto points = six ? whole_number(f[4]) : std::nullopt;
        BatchRow row;
        int status = -1;
        for (int s = 0; s < 3 && six; ++s)
            if (f[3] == status_word(BatchResult::Status(s))) status = s;
        // A row is refused if it does not have exactly six fields, has a place below 1, has
        // negative or unreadable points, or has a status that is not one of the three words.
        if (!place || *place < 1 || !points || *points < 0 || status < 0) {
            error = "line " + std::to_string(number) + " is not a picture's result";
            return std::nullopt;
        }
        row.input = {tsv_unfield(f[2]), 0, tsv_unfield(f[1]), std::size_t(*place)};
        row.result = {BatchResult::Status(status), tsv_unfield(f[5]), std::size_t(*points)};
        rows.push_back(std::move(row));
    }
    // Empty text never reaches the heading check, so it gets its own message.
    if (number == 0) {
        error = "it is empty";
        return std::nullopt;
    }
    return rows;
}

void write_joined_outputs(const std::string& dir, const std::vector<BatchRow>& rows,
                          const std::function<std::string(const BatchRow&)>& csv_dir) {
    std::string all = "picture,series,x,y,x_minus,x_plus,y_minus,y_plus,label\r\n";
    for (const BatchRow& r : rows) {
        // Only pictures with points are read. A CSV that is missing or cannot be read is passed
        // over without an error.
        if (r.result.points == 0) continue;
        std::string text;
        const std::string path = (fs::path(csv_dir(r)) / csv_output(r.input)).string();
        if (read_bounded_file(path, std::size_t(1) << 30, text)) continue;  // a failed picture wrote none
        std::size_t start = text.find('\n');  // past the heading
        while (start != std::string::npos && start + 1 < text.size()) {
            const std::size_t end = text.find('\n', start + 1);
            // Each row runs from just after one '\n' up to and including the next. So it keeps its
            // own "\r\n" and is appended whole, after the picture's name as the first column.
            const std::string row = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
            if (row.find_first_not_of("\r\n") != std::string::npos) all += csv_field(r.input.name) + "," + row;
            start = end;
        }
        // If a CSV's last row had no line break, one is added so the next picture's rows start on
        // a fresh line.
        if (!all.empty() && all.back() != '\n') all += "\r\n";
    }
    write_or_stop((fs::path(dir) / "all.csv").string(), all);
    write_or_stop((fs::path(dir) / "batch.tsv").string(), results_table(rows));
    write_or_stop((fs::path(dir) / "index.html").string(), review_page(rows));
}

int run_batch(const BatchOptions& options, std::ostream& out, std::ostream& err, bool terminal,
              const ProcessPicture& process) {
    std::string error;
    // A bad input list is a wrong command line and gives exit status 2. The output folder that
    // cannot be made, below, gives 1.
    const auto all = batch_inputs(options.inputs, error, [&](const std::string& pdf) { return pdf_page_count(options, pdf); });
    if (!all) {
        err << "kurvex batch: " << error << '\n';
        return 2;
    }
    std::error_code ec;
    fs::create_directories(options.out_dir, ec);
    if (!fs::is_directory(options.out_dir, ec)) {
        err << "kurvex batch: the output folder \"" << options.out_dir << "\" cannot be made\n";
        return 1;
    }
    const std::vector<BatchInput> inputs = share_of(*all, options.shard, options.shards);
    std::vector<BatchRow> rows(inputs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex report;
    std::size_t finished = 0;
    std::string stop_message;
    const auto work = [&] {
        for (;;) {
            // The atomic counter hands each index to exactly one worker. A worker stops when the
            // list runs out or once any worker has stopped the run.
            const std::size_t i = next++;
            if (i >= inputs.size() || stopped) return;
            BatchRow row{inputs[i], {}};
            try {
                row.result = process(inputs[i], options);
            } catch (const BatchStop& stop) {
                std::lock_guard lock(report);
                // Only the first BatchStop's message is kept. Any other exception marks that one
                // picture as failed, and the run goes on.
                if (!stopped.exchange(true)) stop_message = stop.message;
                return;
            } catch (const std::exception& e) {
                row.result = {BatchResult::Failed, std::string("it could not be processed: ") + e.what(), 0};
            }
            std::lock_guard lock(report);
            // Rows are stored by index under the lock, so they stay in input order whatever order
            // they finish in. The lock also keeps the progress lines from mixing.
            rows[i] = row;
            ++finished;
            const std::string line = "[" + std::to_string(finished) + "/" + std::to_string(inputs.size()) + "] " +
                                     row.input.name + ": " + status_word(row.result.status) +
                                     (row.result.reason.empty() ? "" : " (" + row.result.reason + ")");
            if (terminal) {
                // One line, rewritten: cut to the terminal's usual width and cleared past its end.
                std::string shown = line.substr(0, 78);
                // The line is cut to 78 characters and padded to 80, so any leftover text from a
                // longer earlier line is wiped.
                out << '\r' << shown << std::string(80 - shown.size(), ' ') << std::flush;
            } else {
                out << line << '\n' << std::flush;
            }
        }
    };
    // The number of workers is -j, or else the number of cores. std::thread::hardware_concurrency
    // may report 0, hence the floor of 1. The count is also capped at the number of inputs: -j 8
    // with 3 pictures runs 3 workers.
    const int jobs = std::max(1, std::min<int>(options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency())),
                                               int(std::max<std::size_t>(1, inputs.size()))));
    std::vector<std::thread> threads;
    // The calling thread is one of the workers, so only jobs - 1 threads are started.
    for (int t = 1; t < jobs; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    if (terminal) out << '\n';
    // A stopped run writes no joined outputs and returns 1.
    if (stopped) {
        err << "kurvex batch: the run stopped: " << stop_message << "\n";
        return 1;
    }
    try {
        write_joined_outputs(options.out_dir, rows, [&](const BatchRow&) { return options.out_dir; });
    } catch (const BatchStop& stop) {
        err << "kurvex batch: the run stopped: " << stop.message << "\n";
        return 1;
    }
    out << summary(rows) << " Review page: " << (fs::path(options.out_dir) / "index.html").string() << '\n';
    return exit_status(rows);
}

int merge_batches(const BatchOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<BatchRow> rows;
    std::vector<std::string> dirs;
    for (const std::string& dir : options.merge) {
        std::string text, error;
        const std::string path = (fs::path(dir) / "batch.tsv").string();
        // Any share whose table is missing or damaged fails the whole merge before anything is
        // written.
        if (const auto why = read_bounded_file(path, std::size_t(256) << 20, text)) {
            err << "kurvex batch: \"" << path << "\" cannot be read: " << *why << '\n';
            return 1;
        }
        const auto read = read_results_table(text, error);
        if (!read) {
            err << "kurvex batch: \"" << path << "\": " << error << '\n';
            return 1;
        }
        for (const BatchRow& r : *read) {
            rows.push_back(r);
            dirs.push_back(dir);
        }
    }
    // In the order of the whole list, which the shares took every N-th of.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable and keyed on each row's place in the whole list. This rebuilds the order
    // the shares were taken from, since each share took every N-th.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].input.number < rows[b].input.number; });
    std::error_code ec;
    fs::create_directories(options.out_dir, ec);
    std::vector<BatchRow> merged;
    // This holds, in the same order as merged, the folder each row was read from.
    std::vector<std::string> merged_dirs;
    for (std::size_t i : order) {
        merged.push_back(rows[i]);
        merged_dirs.push_back(dirs[i]);
    }
    std::set<std::string> names;
    for (const BatchRow& r : merged) {
        // A name found twice means two shares held the same picture. The merge is then refused
        // before any output is written.
        if (!names.insert(r.input.name).second) {
            err << "kurvex batch: the picture \"" << r.input.name << "\" is in more than one share\n";
            return 1;
        }
    }
    std::size_t k = 0;
    try {
        write_joined_outputs(options.out_dir, merged, [&](const BatchRow&) { return merged_dirs[k++]; });
    } catch (const BatchStop& stop) {
        err << "kurvex batch: " << stop.message << '\n';
        return 1;
    }
    out << summary(merged) << " Review page: " << (fs::path(options.out_dir) / "index.html").string() << '\n';
    // The exit status follows the same rule as a single run: 1 if any picture failed, 3 if any is
    // doubtful, 0 otherwise.
    return exit_status(merged);
}

}  // namespace kurvex
