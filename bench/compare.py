#!/usr/bin/env python3
"""Times velkaro-cli against a mawk one-liner, a Python script and cp.

    compare.py --cli PATH --phases PATH --data DIR [--lines N ...] [--repeats R]

For each size it generates the corpus (once, kept in DIR), checks that
velkaro-cli's output is right, then runs the four commands round-robin R
times on the same files and prints a table of medians and ratios, with
velkaro-cli's peak memory (the maximum resident set of /usr/bin/time -v).
At 1,000,000 lines it also times velkaro-cli reading the transcript from
standard input, redirected from the file and through a pipe, against
reading it by name. Standard library only.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 20261216
MAWK = 'NR==FNR { w[tolower($0)] = $0; next } { k = tolower($5) } k in w { $5 = w[k] } 1'


def run(cmd, stdout=subprocess.DEVNULL):
    subprocess.run(cmd, check=True, stdout=stdout, stderr=subprocess.PIPE)


def timed(cmd):
    """Wall-clock seconds and CPU seconds (user + system, children included)."""
    start = time.perf_counter()
    process = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode:
        raise subprocess.CalledProcessError(process.returncode, cmd)
    return wall, usage.ru_utime + usage.ru_stime


def generate(data, lines, small_list=0):
    suffix = "-small" if small_list else ""
    transcript = os.path.join(data, f"transcript-{lines}.ctm")
    words = os.path.join(data, f"words{suffix}.txt")
    if small_list:
        transcript = os.path.join(data, f"transcript-{lines}-check.ctm")
    if not (os.path.exists(transcript) and os.path.exists(words)):
        cmd = [sys.executable, os.path.join(HERE, "gen_corpus.py"), "--seed", str(SEED),
               "--lines", str(lines), "--transcript", transcript, "--words", words]
        if small_list:
            cmd += ["--small-list", str(small_list)]
        run(cmd)
    return transcript, words


def normalised(path):
    """The file's text without a byte-order mark and with LF line ends."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return data.replace(b"\r\n", b"\n")


def check(args):
    """With a small list, velkaro-cli's file must be byte for byte what the
    straightforward script writes: byte-order mark and CR LF included. (The
    timed runs are compared too, after removing the byte-order mark and the
    CRs; the mawk one-liner is not, since its tolower() knows only ASCII.)"""
    transcript, words = generate(args.data, 100_000, small_list=2_000)
    ours = os.path.join(args.data, "check-velkaro.ctm")
    reference = os.path.join(args.data, "check-reference.ctm")
    run([args.cli, "-w", words, "-o", ours, transcript])
    run([sys.executable, os.path.join(HERE, "replace.py"), words, transcript, reference, "--windows"])
    with open(ours, "rb") as a, open(reference, "rb") as b:
        same = a.read() == b.read()
    with open(reference, "rb") as b:
        rewritten = sum(1 for line in b if any(c.isupper() for c in line.decode("utf-8-sig")))
    print(f"check: 100,000 lines, 2,000 capital words, {rewritten} lines rewritten: "
          f"velkaro-cli output {'IS' if same else 'IS NOT'} byte-identical to the reference script's")
    return same


def peak_rss_kb(cmd):
    result = subprocess.run(["/usr/bin/time", "-v"] + cmd, check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))


def measure(args, lines):
    transcript, words = generate(args.data, lines)
    out = {name: os.path.join(args.data, f"out-{name}.ctm") for name in ("velkaro", "mawk", "python", "cp")}
    commands = {
        "velkaro": [args.cli, "-w", words, "-o", out["velkaro"], transcript],
        "mawk": ["sh", "-c", f"mawk '{MAWK}' \"$1\" \"$2\" > \"$3\"", "mawk", words, transcript, out["mawk"]],
        "python": [sys.executable, os.path.join(HERE, "replace.py"), words, transcript, out["python"]],
        "cp": ["cp", transcript, out["cp"]],
    }
    for cmd in commands.values():  # warm the page cache and the binaries
        run(cmd)
    times = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    for _ in range(args.repeats):
        for name, cmd in commands.items():
            wall, used = timed(cmd)
            times[name].append(wall)
            cpu[name].append(used)
    same = normalised(out["velkaro"]) == normalised(out["python"])
    rss = peak_rss_kb(commands["velkaro"]) * 1024
    return {
        "lines": lines,
        "size": os.path.getsize(transcript),
        "median": {name: statistics.median(t) for name, t in times.items()},
        "cpu": {name: statistics.median(t) for name, t in cpu.items()},
        "rss": rss,
        "same": same,
    }


def timed_fed(cmd, transcript, how):
    """timed() for velkaro-cli alone, its standard input being nothing
    ("by name"), the transcript file ("- < file"), or a pipe that this
    script fills from the file with sendfile ("pipe"), so that the CPU time
    is velkaro-cli's own and not a feeding process's."""
    start = time.perf_counter()
    if how == "pipe":
        process = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        feeder = threading.Thread(target=feed, args=(transcript, process.stdin))
        feeder.start()
    else:
        with open(transcript, "rb") if how == "- < file" else open(os.devnull, "rb") as stdin:
            process = subprocess.Popen(cmd, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if how == "pipe":
        feeder.join()
    if os.waitstatus_to_exitcode(status):
        raise subprocess.CalledProcessError(os.waitstatus_to_exitcode(status), cmd)
    return wall, usage.ru_utime + usage.ru_stime


def feed(transcript, pipe):
    with open(transcript, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        offset = 0
        while offset < size:
            offset += os.sendfile(pipe.fileno(), f.fileno(), offset, size - offset)
    pipe.close()


def measure_stdin(args, lines):
    """velkaro-cli reading the transcript by name, from standard input
    redirected from the file, and from a pipe."""
    transcript, words = generate(args.data, lines)
    outputs = {}
    commands = {}
    for how in ("by name", "- < file", "pipe"):
        out = os.path.join(args.data, f"out-stdin-{how.replace(' ', '')}.ctm")
        commands[how] = [args.cli, "-w", words, "-o", out, transcript if how == "by name" else "-"]
        timed_fed(commands[how], transcript, how)  # warm up, and check that all three write the same
        with open(out, "rb") as f:
            outputs[how] = f.read()
    same = len(set(outputs.values())) == 1
    times = {how: [] for how in commands}
    cpu = {how: [] for how in commands}
    for _ in range(args.repeats):
        for how, cmd in commands.items():
            wall, used = timed_fed(cmd, transcript, how)
            times[how].append(wall)
            cpu[how].append(used)
    return {how: (statistics.median(times[how]), statistics.median(cpu[how])) for how in commands}, same


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--phases")
    parser.add_argument("--window")
    parser.add_argument("--data", required=True)
    parser.add_argument("--lines", type=int, nargs="+", default=[100_000, 1_000_000, 4_000_000])
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    os.makedirs(args.data, exist_ok=True)

    ok = check(args)
    rows = [measure(args, n) for n in args.lines]

    print()
    print(f"wall-clock medians of {args.repeats} runs, the four commands taking turns; "
          f"ratio = velkaro-cli's time / the other's")
    print(f"{'lines':>9} {'MB':>6} | {'velkaro-cli':>11} | {'mawk':>7} {'ratio':>6} | {'python':>7} {'ratio':>6} | "
          f"{'cp':>7} {'ratio':>6} | {'peak RSS MB':>11} {'x size':>6} | {'us/line':>7} | {'same as py':>10}")
    for r in rows:
        m = r["median"]
        v = m["velkaro"]
        print(f"{r['lines']:>9,} {r['size'] / 1e6:>6.1f} | {v:>10.3f}s | {m['mawk']:>6.3f}s {v / m['mawk']:>6.3f} | "
              f"{m['python']:>6.3f}s {v / m['python']:>6.3f} | {m['cp']:>6.3f}s {v / m['cp']:>6.2f} | "
              f"{r['rss'] / 1e6:>11.1f} {r['rss'] / r['size']:>6.2f} | {1e6 * v / r['lines']:>7.3f} | "
              f"{'yes' if r['same'] else 'NO':>10}")
        ok = ok and r["same"]

    print()
    print("the same runs in CPU time (user + system), which other work on the machine disturbs less:")
    print(f"{'lines':>9} | {'velkaro-cli':>11} | {'mawk':>7} {'ratio':>6} | {'python':>7} {'ratio':>6} | "
          f"{'cp':>7} {'ratio':>6}")
    for r in rows:
        c = r["cpu"]
        v = c["velkaro"]
        print(f"{r['lines']:>9,} | {v:>10.3f}s | {c['mawk']:>6.3f}s {v / c['mawk']:>6.3f} | "
              f"{c['python']:>6.3f}s {v / c['python']:>6.3f} | {c['cp']:>6.3f}s {v / max(c['cp'], 1e-3):>6.2f}")

    by_lines = {r["lines"]: r for r in rows}
    print()
    if 1_000_000 in by_lines:
        r = by_lines[1_000_000]
        m = r["median"]
        v = m["velkaro"]
        targets = [
            ("velkaro-cli <= 0.25 x mawk at 1,000,000 lines", v / m["mawk"], 0.25),
            ("velkaro-cli <= 0.1 x python at 1,000,000 lines", v / m["python"], 0.1),
            ("velkaro-cli <= 8 x cp at 1,000,000 lines", v / m["cp"], 8),
            ("peak memory <= 4 x transcript size at 1,000,000 lines", r["rss"] / r["size"], 4),
        ]
        if 100_000 in by_lines and 4_000_000 in by_lines:
            small, large = by_lines[100_000], by_lines[4_000_000]
            growth = (large["median"]["velkaro"] / large["lines"]) / (small["median"]["velkaro"] / small["lines"])
            targets.append(("time per line at 4,000,000 <= 1.3 x at 100,000", growth, 1.3))
        for name, value, limit in targets:
            print(f"{'met ' if value <= limit else 'MISSED'}  {name}: {value:.3f}")

    if 1_000_000 in by_lines:
        stdin, same = measure_stdin(args, 1_000_000)
        base_wall, base_cpu = stdin["by name"]
        print()
        print(f"velkaro-cli reading standard input, 1,000,000 lines, medians of {args.repeats} "
              f"(target: no slower than by name); outputs {'identical' if same else 'DIFFER'}:")
        print(f"{'transcript':>10} | {'wall':>7} {'ratio':>6} | {'cpu':>7} {'ratio':>6}")
        for name, (wall, used) in stdin.items():
            print(f"{name:>10} | {wall:>6.3f}s {wall / base_wall:>6.3f} | {used:>6.3f}s {used / base_cpu:>6.3f}")
        ok = ok and same

    if args.phases and 1_000_000 in by_lines:
        transcript, words = generate(args.data, 1_000_000)
        print()
        print("velkaro-phases, 1,000,000 lines:")
        sys.stdout.flush()
        subprocess.run([args.phases, words, transcript, os.path.join(args.data, "out-phases.ctm"),
                        str(args.repeats)], check=True)
    if args.window and os.path.exists(args.window) and 1_000_000 in by_lines:
        transcript, words = generate(args.data, 1_000_000)
        print()
        print("velkaro-window-bench, 1,000,000 lines (targets: open + process < 1500 ms, list box refill < 200 ms):")
        sys.stdout.flush()
        subprocess.run([args.window, words, transcript, str(min(args.repeats, 3))], check=True,
                       stderr=subprocess.DEVNULL)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
