#pragma once
// The bench's pictures, written row by row (never the whole picture in memory, except WebP, whose
// encoder needs it): a chart-like scan with gradients, grid lines and noise, as JPEG, PNG, TIFF
// (LZW strips), BMP (24 bits), GIF (216 colours) and WebP (lossy).
#include <string>

namespace kurvex::bench {

// Row y as RGB bytes; with grid, black grid lines 3 pixels wide every 300 pixels.
void chart_row(int width, int y, unsigned char* rgb, bool grid = true);

// Writes the chosen formats ("jpg,png,tif,bmp,gif,webp") as <folder>/chart-WxH.<ext>, with
// "ipng" and "igif" interlaced ones as chart-WxH-interlaced.png and .gif, and with "bomb" the
// hostile PNG and GIF (small files that declare w x h pixels) as <folder>/bomb-WxH.png and .gif.
void make_pictures(const std::string& dir, int w, int h, const std::string& wanted);

}  // namespace kurvex::bench
