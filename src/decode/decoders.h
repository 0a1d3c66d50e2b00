#pragma once
// One streaming decoder per format. Each reads the header, hands the declared size to
// sink.check_header (returning its refusal), stops there when header_only is set, and otherwise
// delivers its rows to the sink. The result is the reason for a refusal, or empty.
#include <cstdio>
#include <memory>
#include <string>

#include "decode/row_sink.h"

namespace kurvex::decode {

std::string decode_jpeg(std::FILE* file, RowSink& sink, bool header_only);
// The planes of a JPEG that keeps them in at most max_bytes (see read_planes); none and no error
// for one that does not.
std::string decode_jpeg_planes(std::FILE* file, RowSink& sink, std::unique_ptr<PicturePlanes>& out,
                               std::size_t max_bytes);
std::string decode_png(std::FILE* file, RowSink& sink, bool header_only);
std::string decode_tiff(const std::string& path, RowSink& sink, bool header_only);
std::string decode_bmp(std::FILE* file, RowSink& sink, bool header_only);
std::string decode_gif(std::FILE* file, RowSink& sink, bool header_only);
std::string decode_webp(std::FILE* file, RowSink& sink, bool header_only);
std::string decode_pnm(std::FILE* file, RowSink& sink, bool header_only);

}  // namespace kurvex::decode
