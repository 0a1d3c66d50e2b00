#!/usr/bin/env bash
# The picture bars in one run: load time per format against the command-line full decode, peak
# memory idle and with each picture shown at 6000 x 4500, 12000 x 9000 (plain, and interlaced PNG and
# GIF) and (PNG, TIFF) 40000 x 25000,
# and the time hostile pictures (small files declaring 4 gigapixels and more) take to be refused.
#   bench/pictures.sh [build folder] [--memory-only]   (uses DISPLAY when set, e.g. Xvfb; offscreen otherwise)
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target make_pictures bench_pictures memory_probe >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
[ "${2:-}" = "--memory-only" ] || "$build/bench/bench_pictures"
"$build/bench/make_pictures" "$dir" 6000 4500
"$build/bench/make_pictures" "$dir" 12000 9000
"$build/bench/make_pictures" "$dir" 12000 9000 ipng,igif
"$build/bench/make_pictures" "$dir" 40000 25000 png,tif
"$build/bench/make_pictures" "$dir" 65535 61000 bomb
"$build/bench/make_pictures" "$dir" 65535 65535 bomb
status=0
for f in "$dir"/chart-6000x4500.* "$dir"/chart-12000x9000.* "$dir"/chart-12000x9000-interlaced.* "$dir"/chart-40000x25000.*; do
  /usr/bin/time -f "  load took %e s wall, %U s user" "$build/bench/memory_probe" "$f" 2>&1 | grep -v propagateSizeHints || status=1
done
# Hostile pictures: each must be refused with a message or shown within 10 s (the 65535 x 65535
# ones are past the pixel limit; the 4-gigapixel ones are decoded until the time allowed runs out).
for f in "$dir"/bomb-*; do
  echo "$(basename "$f") ($(stat -c %s "$f") bytes):"
  /usr/bin/time -f "  took %e s wall, %U s user" "$build/bench/memory_probe" "$f" 2>&1 | grep -v propagateSizeHints || true
done
exit $status
