#!/usr/bin/env bash
# The libraries opened when first used (OCR, and the TIFF, GIF and WebP decoders with the
# overlays' compression) must not come back as links of the programs: each start would load them
# again, and what they bring with them, whether a picture of that kind is opened or not.
#   check_late_libraries.sh <program>...
set -euo pipefail
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for late in libtesseract libtiff libgif libwebp libdeflate; do
    if grep -q "^$late\." <<<"$needed"; then
      echo "$(basename "$program") links $late, which is opened when first used"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "no late library is linked"
exit $status
