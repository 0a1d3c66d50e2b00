#!/usr/bin/env bash
# Starts Kurvex five times under Xvfb and prints, for each start, the seconds until the banner
# shows, the seconds from closing the banner until the frame shows, and the idle peak memory.
# Needs xvfb and xdotool (apt-get install -y xvfb xdotool).
set -euo pipefail
bin=$(realpath "${1:-build/kurvex}")
display=:77
Xvfb $display -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display
work=$(mktemp -d)
for i in 1 2 3 4 5; do
  t0=$(date +%s.%N)
  (cd "$work" && exec "$bin") >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name "^Kurvex$" >/dev/null
  t1=$(date +%s.%N)
  sleep 0.2; xdotool key Return
  t2=$(date +%s.%N)
  xdotool search --sync --onlyvisible --name '^Kurvex DEMO$' >/dev/null
  t3=$(date +%s.%N)
  sleep 2
  hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
  kill $pid; wait $pid 2>/dev/null || true
  printf 'start %d: banner %.3f s, frame after banner %.3f s, total to frame %.3f s (banner closed at once), idle peak %d KiB\n' \
    "$i" "$(echo "$t1 - $t0" | bc)" "$(echo "$t3 - $t2" | bc)" "$(echo "$t1 - $t0 + $t3 - $t2" | bc)" "$hwm"
done
rm -rf "$work"
