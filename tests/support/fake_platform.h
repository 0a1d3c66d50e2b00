#pragma once
// Scripted dialogs and picture for core tests: answers are queued in advance, every call is
// recorded.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/dialogs.h"
#include "model/pictures.h"

namespace kurvex::testing {

class FakePlatform : public Dialogs, public Pictures {
public:
    // The loaded picture's own pixels, row by row, 0xAARRGGBB premultiplied.
    struct OwnPixels {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };

    struct MessageBox {
        std::string text, title;
    };

    std::vector<MessageBox> messages;
    std::vector<MessageBox> save_questions;
    std::deque<SaveAnswer> save_question_answers;  // Cancel when none is queued
    std::vector<FileDialogRequest> open_requests, save_requests;
    std::deque<std::optional<std::string>> open_answers, save_answers;
    std::vector<Color> color_requests;
    std::deque<std::optional<Color>> color_answers;
    std::deque<std::optional<std::string>> text_answers;
    std::deque<std::optional<int>> choice_answers;
    std::vector<std::string> questions;  // the titles of the text and choice questions asked
    std::map<std::string, PictureInfo> pictures;  // path -> what loading it gives
    std::vector<std::string> loaded;
    std::vector<PictureRegionRequest> region_requests;
    OwnPixels own_pixels;        // what rows are read from; none cannot be read
    bool out_of_memory = false;  // row reads fail to allocate
    int clears = 0;
    std::optional<Color> color_under_pointer = Color{0};
    int end_calls = 0;

    void message_box(const std::string& text, const std::string& title) override;
    SaveAnswer ask_save_changes(const std::string& text, const std::string& title) override;
    std::optional<std::string> open_file_dialog(const FileDialogRequest& request) override;
    std::optional<std::string> save_file_dialog(const FileDialogRequest& request) override;
    std::optional<Color> choose_color(Color start) override;
    std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                        const std::string& start) override;
    std::optional<int> ask_choice(const std::string& title, const std::string& text,
                                  const std::vector<std::string>& choices) override;
    PictureInfo load_picture(const std::string& path) override;
    std::string stream_picture_rows(const PictureRegionRequest& request,
                                    const std::function<void(int y, const std::uint32_t* row)>& row) override;
    void clear_picture() override;
    std::optional<Color> color_at(float x, float y) override;
    void end_program() override;
};

}  // namespace kurvex::testing
