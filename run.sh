#!/usr/bin/env bash
# Installs what is missing, builds (incrementally) and starts Kurvex.
set -euo pipefail
cd "$(dirname "$0")"
./tools/ensure-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kurvex
exec ./build/kurvex "$@"
