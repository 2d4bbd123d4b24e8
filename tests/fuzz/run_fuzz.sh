#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each, at low priority, and stops.
#   tests/fuzz/run_fuzz.sh SECONDS [TARGET...]
# Builds the targets in build-fuzz (clang, -DVELKARO_FUZZ=ON) first. The
# corpus grows in build-fuzz/corpus/TARGET across runs; an input that breaks
# a target is kept in build-fuzz/findings/TARGET and the script fails.
# FUZZ_JOBS=2 runs two targets at a time (default 1).
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:?usage: $0 SECONDS [TARGET...]}
shift
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-1}

for p in clang libclang-rt-14-dev; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends clang libclang-rt-14-dev
    break
  fi
done

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DVELKARO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_textfile fuzz_linefields fuzz_transcript fuzz_settings)
fi
nice cmake --build "$build_dir" -j 2 --target "${targets[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velkaro-fuzz.XXXXXX")
[ -d /dev/shm ] && [ -w /dev/shm ] && { rmdir "$scratch"; scratch=$(mktemp -d /dev/shm/velkaro-fuzz.XXXXXX); }
trap 'rm -rf "$scratch"' EXIT
export VELKARO_FUZZ_SCRATCH=$scratch LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

run_one() {
  local target=$1 name=${1#fuzz_}
  local corpus=$build_dir/corpus/$target findings=$build_dir/findings/$target
  mkdir -p "$corpus" "$findings"
  case $name in
    textfile) cp -n examples/* "$corpus/" ;;
    transcript) { cat examples/Hoofdletters.txt; printf '\377\377\377'; cat examples/journaal.ctm; } >"$corpus/examples.bin" ;;
  esac
  local seeds=tests/fuzz/seeds/$name
  [ -d "$seeds" ] || seeds=
  local log=$build_dir/fuzz-$name.log
  local start=$SECONDS status=0
  nice -n 10 "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" $seeds >"$log" 2>&1 || status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  if [ $status -eq 0 ]; then
    echo "$target: ran $((SECONDS - start)) s, $runs inputs, no finding"
  else
    echo "$target: FINDING after $((SECONDS - start)) s (exit $status); see $log and $findings"
    grep -E 'check failed|ERROR: |runtime error|SUMMARY' "$log" | head -5
  fi
  return $status
}

failed=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
