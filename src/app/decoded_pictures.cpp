/*
 * Reads picture headers and pixel rows through the program's own decoders; load_picture remembers
 * the path that stream_picture_rows later decodes.
 */
#include "app/decoded_pictures.h"

#include "decode/picture.h"
#include "model/units.h"

namespace kurvex {

PictureInfo DecodedPictures::load_picture(const std::string& path) {
    const decode::Header header = decode::read_header(path);
    // A failed read with no reason from the decoder gets a generic one.
    if (!header.ok()) return {false, 0, 0, header.error.empty() ? "it is not a picture this program reads" : header.error};
    // The path changes only on success, so a failed load keeps the previous picture streamable.
    path_ = path;
    return {true, float(header.width * kTwipsPerPixel), float(header.height * kTwipsPerPixel), {}};
}

std::string DecodedPictures::stream_picture_rows(const PictureRegionRequest& request,
                                                 const std::function<void(int y, const std::uint32_t* row)>& row) {
    if (path_.empty()) return "no picture is loaded";
    return decode::stream_rows(path_, decode::Rect{request.x, request.y, request.width, request.height}, row);
}

}  // namespace kurvex
