#!/usr/bin/env bash
# Time of the export without a window, per project and curve kind: the program started from the
# shell with no display, as a batch loop starts it. Prints the mean wall time of RUNS starts.
#   tools/measure-export.sh [build/kurvex] [RUNS] [project.dig ...]
# Without projects it measures examples/sample.dig and a full project (100 points, 41 control
# points) it writes into a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/kurvex}")
runs=${2:-20}
shift 2 2>/dev/null || shift $#
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
projects=("$@")
if [ ${#projects[@]} -eq 0 ]; then
  cp examples/sample.dig "$work/sample.dig"
  {
    printf '[dig file]\r\n%s\r\n[image file]\r\n\r\n[reference axes]\r\n' "$work/full.dig"
    printf ' 1000          9000 \r\n 15000         9000 \r\n 1000          1000 \r\n'
    printf '[transformation parameter]\r\n0\r\n10\r\n0\r\n100\r\n'
    printf ' 1000          9000 \r\n 1             0 \r\n 0             1 \r\n'
    printf ' 7.14285714285714E-04          .0125 \r\n 0             0 \r\n'
    printf '[image size]\r\n 9000          16000 \r\n 16000         9000 \r\n'
    printf '[digitized coordinates]\r\n 101 \r\n'
    for k in $(seq 1 100); do printf ' %d          %d \r\n' $((1000 + 130 * k)) $((9000 - 61 * k)); done
    printf '              \r\n[spline control point]\r\n 40 \r\n'
    for i in $(seq 0 40); do printf ' %d          %d \r\n' $((1000 + 330 * i)) $((5000 + (i % 7) * 300)); done
    printf '\r\n'
  } > "$work/full.dig"
  projects=("$work/sample.dig" "$work/full.dig")
fi
# The start of the program alone, in the same run, for reference.
start=$(date +%s%N)
for _ in $(seq 1 "$runs"); do env -u DISPLAY "$program" --version >/dev/null; done
end=$(date +%s%N)
printf '%-40s %-8s %6.1f ms per start\n' "(kurvex --version)" "" "$(echo "($end - $start) / $runs / 1000000" | bc -l)"
for project in "${projects[@]}"; do
  for curve in cubic bspline tension; do
    start=$(date +%s%N)
    for _ in $(seq 1 "$runs"); do
      env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --export-digitize "$work/d.txt" \
        --export-spline "$work/s.txt" --curve "$curve" "$project" 2>/dev/null
    done
    end=$(date +%s%N)
    printf '%-40s %-8s %6.1f ms per project\n' "$(basename "$project")" "$curve" \
      "$(echo "($end - $start) / $runs / 1000000" | bc -l)"
  done
done
