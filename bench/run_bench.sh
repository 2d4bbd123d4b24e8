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

build_dir=${BUILD_DIR:-build-bench}
EXTRA_PACKAGES="mawk python3 time" BUILD_DIR=$build_dir \
  CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release -DVELKARO_BUILD_BENCH=ON" ./build.sh build >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load average $(cut -d' ' -f1-3 /proc/loadavg)"
# shellcheck disable=SC2086
python3 bench/compare.py --cli "$build_dir/cli/velkaro-cli" --phases "$build_dir/bench/velkaro-phases" \
  --window "$build_dir/bench/velkaro-window-bench" \
  --data "$build_dir/bench-data" --repeats "${REPEATS:-5}" ${LINES:+--lines $LINES}
