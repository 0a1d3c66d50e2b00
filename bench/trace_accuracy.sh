#!/usr/bin/env bash
# The trace's accuracy on charts that ImageMagick draws (its own anti-aliasing), clean and as noisy
# JPEG scans: each line of output gives the worst distance of the traced points from the true
# curve, measured across it, and the share of the curve's x extent they cover.
#   bench/trace_accuracy.sh [build folder]
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target trace_probe >/dev/null
dir=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$dir"' EXIT
echo "$dir" >&2
# The noise of the scans is drawn anew each run unless SEED is given; the seed used is printed.
seed=${SEED:-$RANDOM}
echo "seed $seed" >&2
status=0
# name, function of x (pixels) for y (pixels), stroke width, colour
while read -r name func width color; do
  python3 - "$func" > "$dir/$name.txt" <<'PY'
import math, sys
f = eval("lambda x: " + sys.argv[1], {"math": math})
x = 60.0
while x <= 740.0:
    print(f"{x:.3f} {f(x):.3f}")
    x += 2.0  # denser polylines make ImageMagick draw spurious chords at turning points
PY
  points=$(awk '{printf "%s,%s ", $1, $2}' "$dir/$name.txt")
  # ImageMagick puts pixel centres at whole coordinates; here a pixel's centre is at + 0.5.
  awk '{print $1 + 0.5, $2 + 0.5}' "$dir/$name.txt" > "$dir/$name-truth.txt"
  read -r sx sy < <(awk 'NR==136 {print $1, $2}' "$dir/$name-truth.txt")
  grid=""
  for g in 100 200 300 400 500 600 700; do grid="$grid line $g,0 $g,500"; done
  for g in 100 200 300 400; do grid="$grid line 0,$g 800,$g"; done
  convert -size 800x500 xc:white -stroke '#c0c0c0' -strokewidth 1 -draw "$grid" \
    -stroke "$color" -strokewidth "$width" -fill none -draw "stroke-linejoin round stroke-linecap round polyline $points" "$dir/$name.png"
  convert "$dir/$name.png" -blur 0x0.4 -seed "$seed" -attenuate 0.6 +noise Gaussian -quality 75 "$dir/$name-scan.jpg"
  for pic in "$dir/$name.png" "$dir/$name-scan.jpg"; do
    "$build/bench/trace_probe" "$pic" "$dir/$name-truth.txt" "$sx" "$sy" | sed "s|$dir/||" || status=1
  done
done <<'CASES'
sine 250-150*math.sin(2*math.pi*x/500) 2 #1f77b4
damped 250-180*math.exp(-x/300)*math.cos(x/25) 1.5 #d62728
logistic 250-160*math.tanh((x-400)/12) 2.5 #000000
parabola 60+(x-400)**2/400 3 #2ca02c
wide 250+100*math.sin(x/90) 4 #ff7f0e
CASES
exit $status
