#!/usr/bin/env bash
# Start-up against the toolkit's floor, in one run on one display: kurvex and a bare Qt Widgets
# program that shows one message box (bare_message_box) are started in turn, five times each, and
# for each start the seconds until its box shows (polled every 5 ms) and the idle peak memory are
# printed: the bare program's a second after its box shows, kurvex's a second after its frame
# shows with the banner closed. At the end, the ratio of the median times (kurvex / bare) and the
# difference of the median idle peaks. Needs xvfb and xdotool.
#   bench/startup.sh [build folder]
set -uo pipefail
build=$(realpath "${1:-build}")
cmake --build "$build" --target kurvex bare_message_box >/dev/null
display=:78
Xvfb $display -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display
visible() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# start <program> <window title> [<title of the window after Return>]: prints "<seconds> <idle peak KiB>"
start() {
  local t0 t1 pid hwm
  t0=$(date +%s.%N)
  (cd "$work" && exec "$1") >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 4000); do visible "$2" && break; sleep 0.005; done
  t1=$(date +%s.%N)
  if [ -n "${3:-}" ]; then
    # Return closes the banner once it has the keyboard: pressed until the frame shows.
    local k
    for _ in $(seq 10); do
      sleep 0.2; xdotool key Return
      for k in $(seq 40); do visible "$3" && break 2; sleep 0.05; done
    done
  fi
  sleep 1
  hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
  echo "$(echo "$t1 - $t0" | bc) $hwm"
}
: > "$work/kurvex.txt"; : > "$work/bare.txt"
for i in 1 2 3 4 5; do
  read -r ks kp < <(start "$build/kurvex" Kurvex "Kurvex DEMO")
  read -r bs bp < <(start "$build/bench/bare_message_box" Floor)
  echo "$ks $kp" >> "$work/kurvex.txt"; echo "$bs $bp" >> "$work/bare.txt"
  printf 'start %d: kurvex banner %.3f s, idle peak %d KiB; bare message box %.3f s, idle peak %d KiB\n' "$i" "$ks" "$kp" "$bs" "$bp"
done
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
kt=$(cut -d' ' -f1 "$work/kurvex.txt" | median); bt=$(cut -d' ' -f1 "$work/bare.txt" | median)
kp=$(cut -d' ' -f2 "$work/kurvex.txt" | median); bp=$(cut -d' ' -f2 "$work/bare.txt" | median)
printf 'medians: to the banner %.3f s / to the bare box %.3f s = %.2fx; idle peak %d KiB - %d KiB = %+.1f MB\n' \
  "$kt" "$bt" "$(echo "$kt / $bt" | bc -l)" "$kp" "$bp" "$(echo "($kp - $bp) / 1024" | bc -l)"
