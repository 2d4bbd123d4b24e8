#!/usr/bin/env bash
# The benchmark in one command, on a fresh Debian 12 machine (as root, or
# with sudo): installs what is missing, builds Velkaro with optimisation,
# generates the corpus once (into $BUILD_DIR/bench-data) and prints the
# tables of velkaro-cli against mawk, Python and cp on both corpus shapes,
# the checks, the 16,000,000-line memory, the tiny file, the many files, the
# crowded output folder, the in-process phases and the window's timings
# (offscreen), and every target as met or MISSED. See bench/README.md.
#
#   bench/run_bench.sh            # 100,000, 1,000,000 and 4,000,000 lines
#   REPEATS=3 LINES="100000 1000000" bench/run_bench.sh
#   SKIP="huge many" bench/run_bench.sh    # leave cases out
#   MANY_REPEATS=1 TINY_REPEATS=30 bench/run_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
EXTRA_PACKAGES="mawk python3 time parallel" BUILD_DIR=$build_dir \
  CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release -DVELKARO_BUILD_BENCH=ON" ./build.sh build >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load average $(cut -d' ' -f1-3 /proc/loadavg)"
# shellcheck disable=SC2086
python3 bench/compare.py --cli "$build_dir/cli/velkaro-cli" --phases "$build_dir/bench/velkaro-phases" \
  --window "$build_dir/bench/velkaro-window-bench" \
  --data "$build_dir/bench-data" --repeats "${REPEATS:-5}" ${LINES:+--lines $LINES} ${SKIP:+--skip $SKIP} \
  ${MANY_REPEATS:+--many-repeats $MANY_REPEATS} ${TINY_REPEATS:+--tiny-repeats $TINY_REPEATS}
