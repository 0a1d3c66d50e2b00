#pragma once
// What the logic needs of the picture a windowing toolkit shows: loading it, its pixels read from
// its file, and the colours as drawn.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/color.h"
#include "model/pixel_source.h"

namespace kurvex {

struct PictureInfo {
    bool ok = false;
    float width = 0, height = 0;  // twips, the picture's own size
    std::string error;            // why it failed, for the message box
};

// A rectangle of the loaded picture in its own pixels.
struct PictureRegionRequest {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

class Pictures {
public:
    virtual ~Pictures() = default;
    // Loads a picture into the picture area; on failure the picture shown before stays.
    virtual PictureInfo load_picture(const std::string& path) = 0;
    // The rows of a rectangle of the loaded picture at its own resolution, handed to `row` top to
    // bottom as they are read: y counted from the rectangle's top, width pixels of 0xAARRGGBB
    // premultiplied. Nothing of the picture's size need be kept, so a trace can read a whole
    // large scan. Returns why it failed, empty when every row came.
    virtual std::string stream_picture_rows(const PictureRegionRequest& request,
                                            const std::function<void(int y, const std::uint32_t* row)>& row) = 0;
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
};

// Where no picture is ever shown: none loads, none has pixels, and no colour is under a position.
class NoPictures : public Pictures {
public:
    PictureInfo load_picture(const std::string&) override { return {false, 0, 0, "no picture can be shown here"}; }
    std::string stream_picture_rows(const PictureRegionRequest&,
                                    const std::function<void(int, const std::uint32_t*)>&) override {
        return "no picture's pixels can be read here";
    }
    void clear_picture() override {}
    std::optional<Color> color_at(float, float) override { return std::nullopt; }
};

}  // namespace kurvex
