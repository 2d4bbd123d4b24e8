#!/usr/bin/env bash
# The benchmark in one command, on a fresh Debian 12 machine (as root, or
# with sudo): installs what is missing, builds Velkaro with optimisation,
# generates the corpus once (into $BUILD_DIR/bench-data) and prints the
# table of velkaro-cli against mawk, Python and cp, the checks, the
# in-process phases and the window's timings (offscreen).
#
#   bench/run_bench.sh            # 100,000, 1,000,000 and 4,000,000 lines
#   REPEATS=3 LINES="100000 1000000" bench/run_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev mawk python3 time)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKARO_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target velkaro-cli velkaro-phases velkaro-window-bench >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load average $(cut -d' ' -f1-3 /proc/loadavg)"
# shellcheck disable=SC2086
python3 bench/compare.py --cli "$build_dir/cli/velkaro-cli" --phases "$build_dir/bench/velkaro-phases" \
  --window "$build_dir/bench/velkaro-window-bench" \
  --data "$build_dir/bench-data" --repeats "${REPEATS:-5}" ${LINES:+--lines $LINES}
