/*
 * Stands in for the program's dialogs and picture access in tests. Each method first records what
 * it was asked in a public vector or counter, then answers from something the test set up
 * beforehand. Dialogs take their replies from the front of per-kind queues, one per call and in
 * order, and picture loads look the path up in a map. Row reads copy out of `own_pixels`, and
 * `out_of_memory` makes them throw instead.
 */
#include "support/fake_platform.h"

#include <new>

namespace kurvex::testing {

SaveAnswer FakePlatform::ask_save_changes(const std::string& text, const std::string& title) {
    save_questions.push_back({text, title});
    // With nothing queued the answer is Cancel, so an unscripted question neither saves nor
    // discards.
    if (save_question_answers.empty()) return SaveAnswer::Cancel;
    const SaveAnswer a = save_question_answers.front();
    save_question_answers.pop_front();
    return a;
}

void FakePlatform::message_box(const std::string& text, const std::string& title) {
    messages.push_back({text, title});
}

namespace {
// Serves the four dialogs with optional answers. A queued `std::nullopt` and an empty queue both
// come back as a cancelled dialog.
template <typename T>
std::optional<T> next(std::deque<std::optional<T>>& answers) {
    if (answers.empty()) return std::nullopt;  // an unscripted dialog is a cancelled one
    auto a = answers.front();
    answers.pop_front();
    return a;
}
}  // namespace

std::optional<std::string> FakePlatform::open_file_dialog(const FileDialogRequest& request) {
    open_requests.push_back(request);
    return next(open_answers);
}

std::optional<std::string> FakePlatform::save_file_dialog(const FileDialogRequest& request) {
    save_requests.push_back(request);
    return next(save_answers);
}

std::optional<Color> FakePlatform::choose_color(Color start) {
    color_requests.push_back(start);
    return next(color_answers);
}

std::optional<std::string> FakePlatform::ask_text(const std::string& title, const std::string&, const std::string&) {
    questions.push_back(title);
    return next(text_answers);
}

std::optional<int> FakePlatform::ask_choice(const std::string& title, const std::string&,
                                            const std::vector<std::string>&) {
    questions.push_back(title);
    return next(choice_answers);
}

PictureInfo FakePlatform::load_picture(const std::string& path) {
    loaded.push_back(path);
    auto it = pictures.find(path);
    // A path the test never entered loads as a failure with zero size, like a missing file.
    if (it == pictures.end()) return PictureInfo{false, 0, 0, "The file does not exist."};
    return it->second;
}

std::string FakePlatform::stream_picture_rows(const PictureRegionRequest& request,
                                              const std::function<void(int y, const std::uint32_t* row)>& row) {
    region_requests.push_back(request);
    // The request is recorded before the throw, so a test can still see that the read was tried.
    if (out_of_memory) throw std::bad_alloc();
    const OwnPixels& p = own_pixels;
    // The pixel count must equal width times height: a 400 by 300 picture needs exactly 120000
    // entries.
    if (p.pixels.size() != std::size_t(p.width) * std::size_t(p.height) || p.pixels.empty())
        return "the picture cannot be read";
    // The rectangle must lie wholly inside. On a 400-wide picture, x 390 with width 20 reaches 410
    // and is refused.
    if (request.x < 0 || request.y < 0 || request.width <= 0 || request.height <= 0 ||
        request.x + request.width > p.width || request.y + request.height > p.height)
        return "the part asked for lies outside the picture";
    // The callback's `y` counts from the top of the requested rectangle, not the picture. The
    // pointer starts at column `request.x` of picture row `request.y + y`.
    for (std::int64_t y = 0; y < request.height; ++y)
        row(int(y), &p.pixels[std::size_t(request.y + y) * std::size_t(p.width) + std::size_t(request.x)]);
    return {};
}

void FakePlatform::clear_picture() { ++clears; }

std::optional<Color> FakePlatform::color_at(float, float) { return color_under_pointer; }

void FakePlatform::end_program() { ++end_calls; }

}  // namespace kurvex::testing
