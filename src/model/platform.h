#pragma once
// What the logic needs of a windowing toolkit, and nothing more.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/color.h"
#include "model/pixel_source.h"

namespace kurvex {

struct FileDialogRequest {
    std::string title;
    std::string filter;  // "Text (*.x)|*.x|All file (*.*)|*.*|": description and pattern pairs
    int filter_index = 1;
    std::string default_ext;  // ".dig": added to a name typed without an extension
    std::string file_name;    // proposed name
};

enum class SaveAnswer { Save, Discard, Cancel };

struct PictureInfo {
    bool ok = false;
    float width = 0, height = 0;  // twips, the picture's own size
    std::string error;            // why it failed, for the message box
};

// A rectangle of the loaded picture in its own pixels, to be shown at target_width x
// target_height (smaller or larger than the rectangle).
struct PictureRegionRequest {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    int target_width = 0, target_height = 0;
};

struct PicturePixels {
    bool ok = false;
    int width = 0, height = 0;
    // width * height pixels row by row, 0xAARRGGBB with the colour premultiplied by alpha.
    std::vector<std::uint32_t> pixels;
    std::string error;  // why it failed (no picture, the file changed, a rectangle outside it)
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual void message_box(const std::string& text, const std::string& title) = 0;
    // A question with the buttons Save, Discard and Cancel; closing the box is Cancel.
    virtual SaveAnswer ask_save_changes(const std::string& text, const std::string& title) = 0;
    // The chosen file name, or nothing when the user cancelled.
    virtual std::optional<std::string> open_file_dialog(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> save_file_dialog(const FileDialogRequest& request) = 0;
    // The chosen colour, or nothing when the user cancelled.
    virtual std::optional<Color> choose_color(Color start) = 0;
    // Loads a picture into the picture area; on failure the picture shown before stays.
    virtual PictureInfo load_picture(const std::string& path) = 0;
    // Any part of the loaded picture at any scale, read from its file (zoom, magnifier, tracing).
    virtual PicturePixels read_picture_region(const PictureRegionRequest& request) = 0;
    // The rows of a rectangle of the loaded picture at its own resolution (the target size is not
    // used), handed to `row` top to bottom as they are read: y counted from the rectangle's top,
    // width pixels of 0xAARRGGBB premultiplied. Nothing of the picture's size need be kept, so a
    // trace can read a whole large scan. Returns why it failed, empty when every row came.
    virtual std::string stream_picture_rows(const PictureRegionRequest& request,
                                            const std::function<void(int y, const std::uint32_t* row)>& row) {
        PictureRegionRequest whole = request;
        whole.target_width = int(request.width);
        whole.target_height = int(request.height);
        const PicturePixels p = read_picture_region(whole);
        if (!p.ok) return p.error.empty() ? "the picture cannot be read" : p.error;
        if (p.width != whole.target_width || p.height != whole.target_height ||
            p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
            return "the picture's pixels do not match the part asked for";
        for (int y = 0; y < p.height; ++y) row(y, &p.pixels[std::size_t(y) * std::size_t(p.width)]);
        return {};
    }
    // The whole loaded picture at its own resolution when it can be held more compactly than in
    // rows (a JPEG's own planes, 1.5 bytes a pixel); nothing and no error when it is to be read
    // in rows instead.
    virtual std::unique_ptr<PixelSource> read_picture_planes(std::string& error) {
        error.clear();
        return nullptr;
    }
    // Removes the picture from the picture area.
    virtual void clear_picture() = 0;
    // The colour of the picture area as drawn at a twip position, or nothing outside it.
    virtual std::optional<Color> color_at(float x, float y) = 0;
    virtual void end_program() = 0;
};

}  // namespace kurvex
