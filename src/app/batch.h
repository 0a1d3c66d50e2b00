#pragma once
// `kurvex batch`: many pictures calibrated and extracted without a window, each into a project, a
// CSV and an overlay picture, with a review page over them all. The run is split in shares for
// many machines and the shares' outputs merged.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kurvex {

// What to take from each picture: a press of Trace or Markers at a place given in graph units,
// into the series of that name (made when the picture's project has none of it).
struct BatchExtraction {
    enum Kind { Trace, Markers } kind = Trace;
    double X = 0, Y = 0;
    std::string series;  // empty: "Series 1", the first series
    bool operator==(const BatchExtraction&) const = default;
};

struct BatchOptions {
    std::vector<std::string> inputs;  // pictures, folders of pictures, and "@list" files naming one a line
    std::optional<std::string> template_project;
    bool propose_axes = false;
    std::vector<BatchExtraction> extractions;
    std::optional<double> tolerance;
    std::string out_dir;
    int jobs = 0;                      // pictures at once; 0: one for each core
    int shard = 1, shards = 1;         // this run takes inputs shard, shard + shards, ... (from 1)
    std::vector<std::string> merge;    // --merge: the shares' output folders to join into out_dir
    std::string pdf_program;           // the PDF process that renders and reads PDF pages
    bool operator==(const BatchOptions&) const = default;
};

// Reads the words after "batch". Nothing and the reason in `error` for a line that cannot run.
std::optional<BatchOptions> parse_batch_arguments(const std::vector<std::string>& args, std::string& error);
std::string batch_usage_text();

// One picture of the run: where it is read from and the name its outputs take.
struct BatchInput {
    std::string path;
    int page = 0;      // a PDF's page (from 1), or 0 for a picture
    std::string name;  // the file's stem, made unique across the run by "-2", "-3" ...
    std::size_t number = 0;  // its place in the whole list, from 1, which a merge restores
    bool operator==(const BatchInput&) const = default;
};

// Every input in the order given: a folder gives the pictures and PDFs in it (sorted by name, not
// its subfolders); "@file" gives the paths the file lists, one a line (blank lines and lines
// starting with '#' passed over, relative paths taken from the list's folder). A PDF gives each of
// its pages ("doc.pdf", counted by `page_count`, which gives nothing when it cannot tell: page 1
// then stands for the file and says why when it is read), or those named ("doc.pdf:2-4,7"); a page
// is named "<stem>-p<page>". Nothing and the reason when a folder or list cannot be read, or a
// page range is wrong.
using PageCount = std::function<std::optional<int>(const std::string& pdf)>;
std::optional<std::vector<BatchInput>> batch_inputs(const std::vector<std::string>& inputs, std::string& error,
                                                    const PageCount& page_count = {});
// The pages of a PDF, asked of the PDF process; nothing when it cannot tell.
std::optional<int> pdf_page_count(const BatchOptions& options, const std::string& pdf);
// Where an input is read from, as the review page shows it: "doc.pdf:3" for a PDF's page.
std::string shown_path(const BatchInput& input);

// The inputs of one share: every `shards`-th from number `shard` (from 1). The names stay those of
// the whole list, so the shares' outputs never collide and merge as one run's would.
std::vector<BatchInput> share_of(const std::vector<BatchInput>& all, int shard, int shards);

// What became of one picture.
struct BatchResult {
    enum Status { Done, Doubtful, Failed } status = Failed;
    std::string reason;     // why it is doubtful or failed, in words; empty when done
    std::size_t points = 0; // points extracted, over every series
    bool operator==(const BatchResult&) const = default;
};
const char* status_word(BatchResult::Status status);

// The outputs a picture's processing writes into the output folder.
std::string project_output(const BatchInput& input);   // <name>.dig
std::string csv_output(const BatchInput& input);       // <name>.csv
std::string overlay_output(const BatchInput& input);   // <name>-overlay.png

// Processes one picture into the output folder. A picture that cannot be read or calibrated, and
// an extraction that finds nothing, is a result, never an exception; a disk that refuses a write is
// thrown as BatchStop (the run stops, naming the file).
using ProcessPicture = std::function<BatchResult(const BatchInput&, const BatchOptions&)>;
struct BatchStop {
    std::string message;
};

// The review page and the joined outputs, from each picture's result: "index.html" (a row a
// picture with its overlay's thumbnail, its status and reason and links to its CSV and project),
// "all.csv" (every picture's CSV, a first column naming the picture) and "batch.tsv" (the results,
// which a merge reads back). Written in the inputs' order, so that they do not depend on how many
// pictures ran at once.
struct BatchRow {
    BatchInput input;
    BatchResult result;
};
std::string review_page(const std::vector<BatchRow>& rows);
std::string results_table(const std::vector<BatchRow>& rows);
std::optional<std::vector<BatchRow>> read_results_table(const std::string& text, std::string& error);
// Writes the three joined files into `dir`, reading each picture's CSV from `csv_dir(row)`.
void write_joined_outputs(const std::string& dir, const std::vector<BatchRow>& rows,
                          const std::function<std::string(const BatchRow&)>& csv_dir);

// Runs the batch: `process` for every picture of this share, `jobs` at once, with a progress line
// on `out` (rewritten in place on a terminal, a line a picture otherwise) and a summary. The exit
// status: 0 when every picture is done, 3 when none failed but some are doubtful, 1 when any failed
// or the run stopped, 2 for a line that cannot run.
int run_batch(const BatchOptions& options, std::ostream& out, std::ostream& err, bool terminal,
              const ProcessPicture& process);
// `kurvex batch --merge DIR... --out DIR`: the shares' results joined into one review page and
// one combined CSV. The same exit status as the run's over the joined results.
int merge_batches(const BatchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kurvex
