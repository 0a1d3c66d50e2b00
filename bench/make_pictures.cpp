// Writes the bench's pictures: make_pictures <folder> <width> <height> [jpg,png,tif,bmp,gif,webp,ipng,igif,bomb]
#include <cstdio>
#include <cstdlib>

#include "chart_pictures.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: make_pictures <folder> <width> <height> [jpg,png,tif,bmp,gif,webp,ipng,igif,bomb]\n");
        return 2;
    }
    // Without a fourth argument only the six plain formats are written, so ipng, igif and bomb
    // must be named. Sizes that are not numbers become 0 through atoi.
    kurvex::bench::make_pictures(argv[1], std::atoi(argv[2]), std::atoi(argv[3]),
                                 argc > 4 ? argv[4] : "jpg,png,tif,bmp,gif,webp");
    return 0;
}
