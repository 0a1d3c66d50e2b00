#pragma once
// Pictures read from their files by the decoders alone, for work without a window: a trace or a
// marker search on the command line reads the very pixels the window's would.
#include <memory>
#include <string>

#include "decode/picture.h"
#include "model/pictures.h"

namespace kurvex::decode {

class FilePictures : public Pictures {
public:
    PictureInfo load_picture(const std::string& path) override;
    std::string stream_picture_rows(const PictureRegionRequest& request,
                                    const std::function<void(int y, const std::uint32_t* row)>& row) override;
    std::unique_ptr<PixelSource> read_picture_planes(std::string& error) override;
    void clear_picture() override {
        reader_.reset();
        planes_.reset();
    }
    std::optional<Color> color_at(float, float) override { return std::nullopt; }

private:
    std::unique_ptr<RegionReader> reader_;
    // The planes of the loaded picture once read, kept until another is loaded: a second trace or
    // marker search on the same picture (a batch extracting several series) takes them without a
    // decode.
    std::shared_ptr<const PicturePlanes> planes_;
};

}  // namespace kurvex::decode
