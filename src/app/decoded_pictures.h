#pragma once
// The picture port without a window: pictures read by the program's own decoders, for the runs
// that need a picture's size and pixels but show nothing (a batch).
#include <string>

#include "model/pictures.h"

namespace kurvex {

class DecodedPictures : public Pictures {
public:
    // Reads only the header: the size, and whether the file is a picture the decoders read.
    PictureInfo load_picture(const std::string& path) override;
    std::string stream_picture_rows(const PictureRegionRequest& request,
                                    const std::function<void(int y, const std::uint32_t* row)>& row) override;
    void clear_picture() override { path_.clear(); }
    std::optional<Color> color_at(float, float) override { return std::nullopt; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace kurvex
