#!/usr/bin/env bash
# Runs every fuzz target at low priority, and stops.
#   tests/fuzz/run_fuzz.sh SECONDS [TARGET...]
#       explores for SECONDS a target; the corpus grows in
#       build-fuzz/corpus/TARGET across runs.
#   tests/fuzz/run_fuzz.sh --runs N [TARGET...]
#       the same N inputs every time (libFuzzer's seed 1, nothing reloaded),
#       grown from the committed seeds and regression inputs only: what CI
#       runs, so that a submission cannot fail by the luck of the draw.
# Both start from tests/fuzz/seeds/NAME and tests/fuzz/regressions/NAME
# (inputs that once broke a target; each is run first). Builds the targets
# in build-fuzz (clang, -DVELKARO_FUZZ=ON) first. An input that breaks a
# target is kept in build-fuzz/findings/TARGET and the script fails.
# FUZZ_JOBS=2 runs two targets at a time (default 1).
set -euo pipefail
cd "$(dirname "$0")/../.."

usage="usage: $0 SECONDS|--runs N [TARGET...]"
runs= seconds=
if [ "${1:-}" = --runs ]; then
  runs=${2:?$usage}
  shift 2
else
  seconds=${1:?$usage}
  shift
fi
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
  targets=(fuzz_textfile fuzz_linefields fuzz_transcript fuzz_streamed fuzz_texttranscript fuzz_review
           fuzz_settings fuzz_sentencemodel fuzz_sentencelearner fuzz_capitalslearner)
fi
nice cmake --build "$build_dir" -j 2 --target "${targets[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velkaro-fuzz.XXXXXX")
[ -d /dev/shm ] && [ -w /dev/shm ] && { rmdir "$scratch"; scratch=$(mktemp -d /dev/shm/velkaro-fuzz.XXXXXX); }
trap 'rm -rf "$scratch"' EXIT
export VELKARO_FUZZ_SCRATCH=$scratch LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

no_randomisation=
if [ -n "$runs" ]; then
  # Qt seeds its hash tables at random; their order leads to other branches.
  export QT_HASH_SEED=0
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_randomisation=1
  else
    echo "warning: cannot switch off address-space randomisation; the round may vary" >&2
  fi
fi

run_one() {
  local target=$1 name=${1#fuzz_}
  local corpus=$build_dir/corpus/$target findings=$build_dir/findings/$target
  local bound
  if [ -z "$runs" ]; then
    bound=(-max_total_time="$seconds")
  else
    # A fresh corpus each time: what earlier runs found must not change
    # what this one tries.
    corpus=$scratch/corpus-$target
    bound=(-runs="$runs" -seed=1 -reload=0)
  fi
  # Without address-space randomisation: some branches (in Qt and the
  # standard library) depend on where memory lies, so one input would not
  # always cover the same edges, and the seed alone would not fix the round.
  local fixed=()
  [ -n "$runs" ] && [ -n "$no_randomisation" ] && fixed=(setarch "$(uname -m)" -R)
  mkdir -p "$corpus" "$findings"
  case $name in
    textfile) cp -n examples/* "$corpus/" ;;
    transcript) { cat examples/Hoofdletters.txt; printf '\377\377\377'; cat examples/journaal.ctm; } >"$corpus/examples.bin" ;;
  esac
  local inputs=()
  for d in tests/fuzz/seeds/$name tests/fuzz/regressions/$name; do
    [ -d "$d" ] && inputs+=("$d")
  done
  local log=$build_dir/fuzz-$name.log
  local start=$SECONDS status=0
  nice -n 10 "${fixed[@]}" "$build_dir/tests/fuzz/$target" "${bound[@]}" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${inputs[@]}" >"$log" 2>&1 || status=$?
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
