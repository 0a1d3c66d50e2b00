/*
 * Loads a picture by reading only its header and keeps a RegionReader on its path for every later
 * request, so rows of a region are streamed from the file and the planes are decoded at most once.
 * The planes are shared by each PlanesSource handed out until another picture is loaded or the
 * picture is cleared. Sizes are given in twips, pixels times kTwipsPerPixel.
 */
#include "decode/file_pictures.h"

#include "decode/planes_source.h"

#include "model/units.h"

namespace kurvex::decode {

PictureInfo FilePictures::load_picture(const std::string& path) {
    const Header header = read_header(path);
    if (!header.ok()) {
        return {false, 0, 0, header.error.empty() ? "the picture's format cannot be read here" : header.error};
    }
    reader_ = std::make_unique<RegionReader>(path);
    planes_.reset();
    return {true, float(header.width * kTwipsPerPixel), float(header.height * kTwipsPerPixel), {}};
}

std::string FilePictures::stream_picture_rows(const PictureRegionRequest& request,
                                              const std::function<void(int y, const std::uint32_t* row)>& row) {
    if (!reader_) return "no picture is loaded";
    if (request.width <= 0 || request.height <= 0) return "the part asked for is empty";
    return reader_->stream({request.x, request.y, request.width, request.height}, row);
}

std::unique_ptr<PixelSource> FilePictures::read_picture_planes(std::string& error) {
    error.clear();
    if (!reader_) {
        error = "no picture is loaded";
        return nullptr;
    }
    // Planes are decoded on the first request only; when the reader gives none, planes_ stays
    // empty and the next request tries again.
    if (!planes_) {
        std::unique_ptr<PicturePlanes> planes;
        error = reader_->planes(planes);
        if (!planes) return nullptr;
        planes_ = std::move(planes);
    }
    return std::make_unique<PlanesSource>(planes_);
}

}  // namespace kurvex::decode
