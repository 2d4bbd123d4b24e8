#!/usr/bin/env bash
# The benchmark in one command, on a fresh Debian 12 machine (as root, or
# with sudo): installs what is missing, builds Velkaro with optimisation,
# generates the corpus once (into $BUILD_DIR/bench-data) and prints the
# tables of velkaro-cli against mawk, Python and cp on both corpus shapes,
# the checks, the 16,000,000-line memory, the tiny file, the many files, the
# crowded output folder, the in-process phases, the window's timings
# (offscreen, also with 74 % of the lines rewritten), velkaro-cli beside a
# floor program in plain C++ (its instructions a line, counted by valgrind)
# and a sentence model's cost, and every target as met or
# MISSED. See bench/README.md.
#
#   bench/run_bench.sh            # 100,000, 1,000,000 and 4,000,000 lines
#   REPEATS=3 LINES="100000 1000000" bench/run_bench.sh
#   SKIP="huge many" bench/run_bench.sh    # leave cases out
#   MANY_REPEATS=1 TINY_REPEATS=30 bench/run_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
EXTRA_PACKAGES="mawk python3 time parallel valgrind" BUILD_DIR=$build_dir \
  CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release -DVELKARO_BUILD_BENCH=ON" ./build.sh build >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
# The sentences case is run below, not by compare.py.
skip=$(xargs -n1 <<<"${SKIP:-}" | grep -vx sentences | xargs || true)
# shellcheck disable=SC2086
python3 bench/compare.py --cli "$build_dir/cli/velkaro-cli" --phases "$build_dir/bench/velkaro-phases" \
  --window "$build_dir/bench/velkaro-window-bench" --qtcore "$build_dir/bench/velkaro-qtcore-start" \
  --floor "$build_dir/bench/velkaro-floor" \
  --data "$build_dir/bench-data" --repeats "${REPEATS:-5}" ${LINES:+--lines $LINES} ${skip:+--skip $skip} \
  ${MANY_REPEATS:+--many-repeats $MANY_REPEATS} ${TINY_REPEATS:+--tiny-repeats $TINY_REPEATS} || status=$?

# The window when most lines are rewritten: the standard 1,000,000-line
# transcript (which the window case above generated) with a list that holds
# the capitalised forms of its most frequent words, enough for 74 % of the
# lines, and then the standard list's other entries up to 100,000. Every
# rewritten line is a line of the "Words to be replaced" memo.
data=$build_dir/bench-data
if [[ " ${SKIP:-} " != *" window "* && -f $data/transcript-1000000.ctm ]]; then
  python3 - "$data/transcript-1000000.ctm" "$data/words.txt" "$data/words-rewrite74.txt" <<'PY'
import collections, os, sys
transcript, base, out = sys.argv[1:]
if not os.path.exists(out):
    counts = collections.Counter(line.split()[4] for line in open(transcript, encoding="utf-8"))
    listed = {w.lower(): w for w in open(base, encoding="utf-8").read().split("\n") if w}
    chosen, covered = {}, 0
    for word, n in counts.most_common():
        if covered >= 0.74 * sum(counts.values()):
            break
        chosen[word.lower()] = listed.get(word.lower(), word[0].upper() + word[1:])
        covered += n
    for key, entry in listed.items():
        if key not in chosen and len(chosen) < 100_000:
            chosen[key] = entry
    with open(out + ".partial", "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(chosen.values()) + "\n")
    os.replace(out + ".partial", out)
PY
  echo
  echo "velkaro-window-bench, 1,000,000 lines, 74 % of them rewritten (the list: words-rewrite74.txt):"
  result=$("$build_dir/bench/velkaro-window-bench" "$data/words-rewrite74.txt" "$data/transcript-1000000.ctm" \
           "$(( ${REPEATS:-5} < 3 ? ${REPEATS:-5} : 3 ))" 2>/dev/null)
  echo "$result"
  size=$(stat -L -c %s "$data/transcript-1000000.ctm")
  ms=$(sed -n 's/^open + process, memos and grid filled *\([0-9.]*\)$/\1/p' <<<"$result")
  peak=$(sed -n 's/^peak RSS after the first open + process: \([0-9.]*\) MB.*/\1/p' <<<"$result")
  python3 - "$ms" "$peak" "$size" <<'PY' || status=1
import sys
ms, peak, size = float(sys.argv[1]), float(sys.argv[2]) * 1e6, int(sys.argv[3])
ok = True
for name, value, limit, unit in (("open + process, 74 % rewritten <= 1000 ms", ms, 1000, " ms"),
                                 ("peak memory, 74 % rewritten <= 3 x the transcript", peak / size, 3, "")):
    print(f"{'met   ' if value <= limit else 'MISSED'}  window: {name}: {value:.3f}{unit}, limit {limit}{unit}")
    ok &= value <= limit
sys.exit(0 if ok else 1)
PY
fi
# Capitals at sentence starts: velkaro-cli on the 1,000,000-line transcript
# with a model learned from the development calls, against the same run
# without it (CPU seconds and peak memory, medians of REPEATS, the three
# commands taking turns; the model's own reading included). Skipped where
# the calls are not beside the repository.
calls=${CALLS:-../shared/data/earnings21-dev}
if [[ " ${SKIP:-} " != *" sentences "* && -f $data/transcript-1000000.ctm && -d $calls/ctm ]]; then
  model=$data/sentence-model.txt
  [ -f "$model" ] || "$build_dir/cli/velkaro-cli" learn --sentence-model "$model" --recognised "$calls/ctm" \
                       "$calls"/corrected/*.txt >/dev/null
  out=$data/sentences-out.ctm
  # CPU time (user + system) and peak resident set from wait4, to the
  # microsecond: at a few tenths of a second a run, the hundredths that
  # /usr/bin/time prints would move the ratio by several percent.
  python3 - "$build_dir/cli/velkaro-cli" "$data" "$model" "$out" "${REPEATS:-5}" <<'PY' || status=1
import os, statistics, subprocess, sys
cli, data, model, out, repeats = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
runs = {"plain": [], "--sentence-starts": ["--sentence-starts"], "--sentence-model": ["--sentence-model", model]}
cpu = {name: [] for name in runs}
peak = {name: [] for name in runs}
for _ in range(repeats):
    for name, extra in runs.items():
        command = [cli, "-w", f"{data}/words.txt", *extra, "-o", out, f"{data}/transcript-1000000.ctm"]
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            sys.exit(f"{' '.join(command)} failed: status {status}")
        cpu[name].append(usage.ru_utime + usage.ru_stime)
        peak[name].append(usage.ru_maxrss)  # KiB
median_cpu = {name: statistics.median(v) for name, v in cpu.items()}
median_peak = {name: statistics.median(v) for name, v in peak.items()}
print()
print("velkaro-cli, 1,000,000 lines, CPU seconds (median of %d): " % repeats
      + ", ".join(f"{name} {median_cpu[name]:.3f}" for name in runs))
print("peak RSS MB (median): " + ", ".join(f"{name} {median_peak[name] / 1024:.1f}" for name in runs))
ratio = median_cpu["--sentence-model"] / median_cpu["plain"]
memory = median_peak["--sentence-model"] / median_peak["plain"]
print(f"{'met   ' if ratio <= 1.15 else 'MISSED'}  --sentence-model <= 1.15 x the time without it: {ratio:.3f} x")
print(f"{'met   ' if memory <= 1.1 else 'MISSED'}  --sentence-model peak memory <= 1.1 x without it: {memory:.3f} x")
sys.exit(0 if ratio <= 1.15 and memory <= 1.1 else 1)
PY
fi
exit $status
