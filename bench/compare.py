#!/usr/bin/env python3
"""Times velkaro-cli against a mawk one-liner, a Python script and cp.

    compare.py --cli PATH --data DIR [--phases PATH] [--window PATH] [--qtcore PATH]
               [--floor PATH]
               [--lines N ...] [--repeats R] [--skip CASE ...]

Every case runs its commands in turns (round-robin, R rounds) on the same
files and reports medians, so that a change in the machine's load hits all
of them alike. The cases, each with its targets printed as "met" or
"MISSED" and collected again at the end:

  check     with a small list, velkaro-cli's file is byte for byte what the
            reference script (replace.py --windows) writes, on both shapes
  scaling   both corpus shapes at each --lines size: velkaro-cli (durable
            save, its default; and --no-sync where available) against mawk,
            Python and cp, with velkaro-cli's peak memory; every output
            compared with the Python script's
  stdin     1,000,000 lines read by name, redirected and through a pipe
  huge      16,000,000 lines (generated once, kept): peak memory, one run
  tiny      a 20-line transcript: start-up against mawk, many paired runs
  many      1,000 transcripts of 2,000 lines: one --output-dir --jobs 2
            run, GNU parallel calling velkaro-cli per file, a mawk loop
  crowded   300 transcripts of 20 lines saved into an empty folder and into
            one of 10,000 other files
  phases    the core's phases in process (velkaro-phases)
  window    the window offscreen (velkaro-window-bench), with its memory
  floor     both shapes at 1,000,000 lines: velkaro-cli beside velkaro-floor,
            the job in plain C++ with ASCII case folding; CPU time, and the
            instructions a line where valgrind is installed

--skip leaves cases out (a quick run: --skip huge many). The corpus is
generated into DIR once and kept. Standard library only.
"""

import argparse
import filecmp
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 20261216
MAWK = 'NR==FNR { w[tolower($0)] = $0; next } { k = tolower($5) } k in w { $5 = w[k] } 1'
MIB = 1024 * 1024
SHAPES = {
    "standard": "standard shape: about 40 bytes a line, 3,000 of the list's 100,000 entries occur, "
                "about 2 % of the lines rewritten",
    "short": "short shape: about 27 bytes a line, 30 % of the words are list entries, "
             "a tenth of those with an accented capital",
}
CASES = ("check", "scaling", "stdin", "huge", "tiny", "many", "crowded", "phases", "window", "floor")

# (name, value, limit, how the value is shown) of every target, for the summary.
results = []
# The cases whose outputs were not what they must be.
differences = []


def target(name, value, limit, unit=""):
    ok = value <= limit
    shown = f"{value:.3f}{unit}, limit {limit}{unit}"
    results.append((name, ok, shown))
    print(f"{'met   ' if ok else 'MISSED'}  {name}: {shown}")
    return ok


def run(cmd, stdout=subprocess.DEVNULL):
    subprocess.run(cmd, check=True, stdout=stdout, stderr=subprocess.PIPE)


def timed(cmd, stdout_file=None):
    """Wall-clock seconds and CPU seconds (user + system, children
    included). With stdout_file the command's standard output goes there
    (opened before the clock starts), as a shell's `>` would send it."""
    out = open(stdout_file, "wb") if stdout_file else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        process = subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    finally:
        if stdout_file:
            out.close()
    code = os.waitstatus_to_exitcode(status)
    if code:
        raise subprocess.CalledProcessError(code, cmd)
    return wall, usage.ru_utime + usage.ru_stime


def take_turns(commands, rounds, stdout_files=None):
    """Runs the commands round-robin; medians of wall and CPU time by name."""
    stdout_files = stdout_files or {}
    walls = {name: [] for name in commands}
    cpus = {name: [] for name in commands}
    for _ in range(rounds):
        for name, cmd in commands.items():
            wall, used = timed(cmd, stdout_files.get(name))
            walls[name].append(wall)
            cpus[name].append(used)
    return ({name: statistics.median(t) for name, t in walls.items()},
            {name: statistics.median(t) for name, t in cpus.items()})


def generate(data, lines, shape="standard", small_list=0):
    """The corpus files of one shape (made once, then kept): the transcript
    of `lines` lines and the list (the small list of the check with
    small_list)."""
    prefix = "" if shape == "standard" else f"{shape}-"
    suffix = "-small" if small_list else ""
    transcript = os.path.join(data, f"{prefix}transcript-{lines}{'-check' if small_list else ''}.ctm")
    words = os.path.join(data, f"{prefix}words{suffix}.txt")
    if not (os.path.exists(transcript) and os.path.exists(words)):
        print(f"(generating the {shape} corpus of {lines:,} lines once, into {data})", flush=True)
        partial = transcript + ".partial"
        cmd = [sys.executable, os.path.join(HERE, "gen_corpus.py"), "--shape", shape, "--seed", str(SEED),
               "--lines", str(lines), "--transcript", partial, "--words", words]
        if small_list:
            cmd += ["--small-list", str(small_list)]
        run(cmd)
        os.replace(partial, transcript)  # an interrupted generation is not taken for a corpus
    return transcript, words


def normalised(path):
    """The file's text without a byte-order mark and with LF line ends."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return data.replace(b"\r\n", b"\n")


def peak_rss(cmd):
    """Bytes: the maximum resident set of one run, from /usr/bin/time -v."""
    result = subprocess.run(["/usr/bin/time", "-v"] + cmd, check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return 1024 * int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))


def cli_has_no_sync(cli):
    result = subprocess.run([cli, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return "--no-sync" in result.stdout


def check(args, shape):
    """With a small list, velkaro-cli's file must be byte for byte what the
    straightforward script writes: byte-order mark and CR LF included. (The
    timed runs are compared too, after removing the byte-order mark and the
    CRs; the mawk one-liner is not, since its tolower() knows only ASCII.)"""
    transcript, words = generate(args.data, 100_000, shape, small_list=2_000)
    ours = os.path.join(args.data, f"check-{shape}-velkaro.ctm")
    reference = os.path.join(args.data, f"check-{shape}-reference.ctm")
    run([args.cli, "-w", words, "-o", ours, transcript])
    run([sys.executable, os.path.join(HERE, "replace.py"), words, transcript, reference, "--windows"])
    same = filecmp.cmp(ours, reference, shallow=False)
    with open(reference, "rb") as b:
        rewritten = sum(1 for line in b if any(c.isupper() for c in line.decode("utf-8-sig")))
    print(f"check, {shape} shape: 100,000 lines, 2,000 capital words, {rewritten:,} lines rewritten: "
          f"velkaro-cli output {'IS' if same else 'IS NOT'} byte-identical to the reference script's")
    if not same:
        differences.append(f"check, {shape} shape")
    return same


def measure(args, shape, lines):
    transcript, words = generate(args.data, lines, shape)
    out = {name: os.path.join(args.data, f"out-{name}.ctm")
           for name in ("velkaro", "no-sync", "mawk", "python", "cp")}
    commands = {"velkaro": [args.cli, "-w", words, "-o", out["velkaro"], transcript]}
    if args.no_sync:
        commands["no-sync"] = [args.cli, "--no-sync", "-w", words, "-o", out["no-sync"], transcript]
    commands.update({
        "mawk": ["sh", "-c", f"mawk '{MAWK}' \"$1\" \"$2\" > \"$3\"", "mawk", words, transcript, out["mawk"]],
        "python": [sys.executable, os.path.join(HERE, "replace.py"), words, transcript, out["python"]],
        "cp": ["cp", transcript, out["cp"]],
    })
    for cmd in commands.values():  # warm the page cache and the binaries
        run(cmd)
    median, cpu = take_turns(commands, args.repeats)
    expected = normalised(out["python"])
    same = all(normalised(out[name]) == expected for name in ("velkaro", "no-sync") if name in commands)
    return {
        "shape": shape,
        "lines": lines,
        "size": os.path.getsize(transcript),
        "list": os.path.getsize(words),
        "median": median,
        "cpu": cpu,
        "rss": peak_rss(commands["velkaro"]),
        "same": same,
    }


def print_scaling(args, rows):
    no_sync = args.no_sync
    print(f"wall-clock medians of {args.repeats} runs, the commands taking turns; "
          f"ratio = velkaro-cli's time / the other's; velkaro-cli saves durably (fdatasync), its default"
          + ("; no-sync = velkaro-cli --no-sync" if no_sync else ""))
    print(f"{'lines':>10} {'MB':>6} | {'velkaro-cli':>11} |" + (f" {'no-sync':>8} |" if no_sync else "")
          + f" {'mawk':>7} {'ratio':>6} | {'python':>7} {'ratio':>6} | {'cp':>7} {'ratio':>6} |"
          f" {'peak RSS MB':>11} {'x (t+l)':>7} | {'us/line':>7} | {'same as py':>10}")
    for r in rows:
        m = r["median"]
        v = m["velkaro"]
        print(f"{r['lines']:>10,} {r['size'] / 1e6:>6.1f} | {v:>10.3f}s |"
              + (f" {m['no-sync']:>7.3f}s |" if no_sync else "")
              + f" {m['mawk']:>6.3f}s {v / m['mawk']:>6.3f} | {m['python']:>6.3f}s {v / m['python']:>6.3f} |"
              f" {m['cp']:>6.3f}s {v / m['cp']:>6.2f} | {r['rss'] / 1e6:>11.1f}"
              f" {r['rss'] / (r['size'] + r['list']):>7.2f} | {1e6 * v / r['lines']:>7.3f} |"
              f" {'yes' if r['same'] else 'NO':>10}")
    print("(x (t+l): peak RSS / (transcript size + list size))")
    print()
    print("the same runs in CPU time (user + system), which other work on the machine disturbs less:")
    print(f"{'lines':>10} | {'velkaro-cli':>11} |" + (f" {'no-sync':>8} |" if no_sync else "")
          + f" {'mawk':>7} {'ratio':>6} | {'python':>7} {'ratio':>6} | {'cp':>7} {'ratio':>6}")
    for r in rows:
        c = r["cpu"]
        v = c["velkaro"]
        print(f"{r['lines']:>10,} | {v:>10.3f}s |" + (f" {c['no-sync']:>7.3f}s |" if no_sync else "")
              + f" {c['mawk']:>6.3f}s {v / c['mawk']:>6.3f} | {c['python']:>6.3f}s {v / c['python']:>6.3f} |"
              f" {c['cp']:>6.3f}s {v / max(c['cp'], 1e-3):>6.2f}")


def scaling_targets(shape, rows):
    by_lines = {r["lines"]: r for r in rows}
    ok = True
    if 1_000_000 in by_lines:
        r = by_lines[1_000_000]
        m = r["median"]
        v = m["velkaro"]
        ok &= target(f"{shape}: velkaro-cli <= 0.25 x mawk at 1,000,000 lines", v / m["mawk"], 0.25)
        ok &= target(f"{shape}: velkaro-cli <= 0.2 x python at 1,000,000 lines", v / m["python"], 0.2)
        ok &= target(f"{shape}: velkaro-cli <= 6 x cp at 1,000,000 lines", v / m["cp"], 6)
        ok &= target(f"{shape}: peak memory <= 1.5 x (transcript + list) at 1,000,000 lines",
                     r["rss"] / (r["size"] + r["list"]), 1.5)
    else:
        print(f"({shape}: the 1,000,000-line targets need 1000000 among --lines)")
    if 100_000 in by_lines and 4_000_000 in by_lines:
        small, large = by_lines[100_000], by_lines[4_000_000]
        growth = (large["median"]["velkaro"] / large["lines"]) / (small["median"]["velkaro"] / small["lines"])
        ok &= target(f"{shape}: time per line at 4,000,000 <= 1.2 x at 100,000", growth, 1.2)
    else:
        print(f"({shape}: the linear-growth target needs 100000 and 4000000 among --lines)")
    return ok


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
    stdin = {how: (statistics.median(times[how]), statistics.median(cpu[how])) for how in commands}
    base_wall, base_cpu = stdin["by name"]
    print(f"velkaro-cli reading standard input, {lines:,} lines, medians of {args.repeats} "
          f"(aim: no slower than by name); outputs {'identical' if same else 'DIFFER'}:")
    print(f"{'transcript':>10} | {'wall':>7} {'ratio':>6} | {'cpu':>7} {'ratio':>6}")
    for name, (wall, used) in stdin.items():
        print(f"{name:>10} | {wall:>6.3f}s {wall / base_wall:>6.3f} | {used:>6.3f}s {used / base_cpu:>6.3f}")
    if not same:
        differences.append("standard input")
    return same


def measure_huge(args):
    """One run over 16,000,000 lines: peak memory against 100 MiB plus the
    list. The output is removed afterwards (640 MB); the corpus is kept."""
    lines = args.huge_lines
    transcript, words = generate(args.data, lines)
    out = os.path.join(args.data, "out-huge.ctm")
    run(["cat", transcript], stdout=subprocess.DEVNULL)  # read from the page cache, as the others are
    start = time.perf_counter()
    rss = peak_rss([args.cli, "-w", words, "-o", out, transcript])
    wall = time.perf_counter() - start
    os.remove(out)
    size, listed = os.path.getsize(transcript), os.path.getsize(words)
    print(f"velkaro-cli on {lines:,} lines ({size / 1e6:.0f} MB, list {listed / 1e6:.1f} MB), one run, "
          f"durable save: {wall:.2f}s wall (under /usr/bin/time), peak RSS {rss / MIB:.1f} MiB "
          f"= {rss / size:.3f} x the transcript")
    return target(f"peak memory at {lines:,} lines <= 100 MiB + list (MiB)",
                  rss / MIB, round(100 + listed / MIB, 1), " MiB")


def measure_tiny(args):
    """A 20-line transcript and the check's 2,000-word list: velkaro-cli
    (durable and --no-sync) against the mawk one-liner, started directly
    with its output redirected as a shell would, and /bin/true as the
    floor of starting any process from this script."""
    full, words = generate(args.data, 100_000, small_list=2_000)
    transcript = os.path.join(args.data, "tiny-20.ctm")
    with open(full, "rb") as f, open(transcript, "wb") as t:
        t.writelines(f.readline() for _ in range(20))
    out = {name: os.path.join(args.data, f"out-tiny-{name}.ctm")
           for name in ("velkaro", "no-sync", "stdout", "mawk", "python")}
    commands = {"velkaro": [args.cli, "-w", words, "-o", out["velkaro"], transcript]}
    if args.no_sync:
        commands["no-sync"] = [args.cli, "--no-sync", "-w", words, "-o", out["no-sync"], transcript]
    # Written to standard output, as mawk's is, velkaro-cli saves nothing
    # durably: the difference to the first row is the cost of the save.
    commands["stdout"] = [args.cli, "-w", words, "-o", "-", transcript]
    commands["mawk"] = ["mawk", MAWK, words, transcript]
    if args.qtcore:
        commands["qtcore"] = [args.qtcore]
    commands["/bin/true"] = ["/bin/true"]
    stdout_files = {"mawk": out["mawk"], "stdout": out["stdout"]}
    for name, cmd in commands.items():
        timed(cmd, stdout_files.get(name))
    run([sys.executable, os.path.join(HERE, "replace.py"), words, transcript, out["python"]])
    expected = normalised(out["python"])
    same = all(normalised(out[name]) == expected for name in ("velkaro", "no-sync", "stdout", "mawk")
               if name in commands)
    median, cpu = take_turns(commands, args.tiny_repeats, stdout_files)
    rewritten = sum(1 for a, b in zip(open(transcript, "rb"), open(out["python"], "rb")) if a != b)
    print(f"a tiny transcript: 20 lines ({rewritten} rewritten), the 2,000-word list; medians of "
          f"{args.tiny_repeats} runs taking turns; outputs {'the same as Python' if same else 'DIFFER from Python'}")
    print(f"{'command':>23} | {'wall ms':>8} {'ratio':>6} | {'cpu ms':>7}")
    labels = {"velkaro": "velkaro-cli", "no-sync": "velkaro-cli --no-sync", "stdout": "velkaro-cli -o - > file",
              "mawk": "mawk > file", "qtcore": "QtCore, doing nothing",
              "/bin/true": "/bin/true (the floor)"}
    for name in commands:
        print(f"{labels[name]:>23} | {1e3 * median[name]:>8.2f} {median[name] / median['mawk']:>6.2f} |"
              f" {1e3 * cpu[name]:>7.2f}")
    print("(ratio = the command's wall time / mawk's; wall time from this script's fork to the end of wait4, "
          "so starting a process from Python is in every row: see /bin/true; velkaro-cli -o file saves durably, "
          "fdatasync and rename)")
    ok = same
    if not same:
        differences.append("tiny file")
    for name in ("velkaro", "no-sync"):
        if name in commands:
            ok &= target(f"tiny file, {labels[name]} <= 2 x mawk", median[name] / median["mawk"], 2)
            ok &= target(f"tiny file, {labels[name]} <= 5 ms wall", 1e3 * median[name], 5, " ms")
    if "qtcore" in commands:
        # Beyond what any QtCore program costs to start: velkaro-cli's own.
        # Without the durable save, whose wait is the disk's; CPU as well,
        # which other work on the machine moves less.
        quick = "no-sync" if "no-sync" in commands else "velkaro"
        for kind, figures in (("wall", median), ("cpu", cpu)):
            ok &= target(f"tiny file, {labels[quick]} <= 1.2 x a QtCore program that does nothing ({kind})",
                         figures[quick] / figures["qtcore"], 1.2)
    return ok


def many_files(args):
    """`count` transcripts of `lines` lines (the standard shape): cut once
    out of one generated transcript and kept."""
    folder = os.path.join(args.data, f"many-{args.many_files}x{args.many_lines}")
    files = [os.path.join(folder, f"t{i:04d}.ctm") for i in range(args.many_files)]
    if not all(os.path.exists(f) for f in files):
        total = args.many_files * args.many_lines
        transcript, _ = generate(args.data, total)
        os.makedirs(folder, exist_ok=True)
        with open(transcript, "rb") as f:
            for name in files:
                with open(name, "wb") as t:
                    t.writelines(f.readline() for _ in range(args.many_lines))
        os.remove(transcript)
    return folder, files


def measure_many(args):
    folder, files = many_files(args)
    _, words = generate(args.data, 100_000, small_list=2_000)
    outs = {name: os.path.join(args.data, f"out-many-{name}")
            for name in ("jobs", "jobs-no-sync", "parallel", "mawk")}
    for d in outs.values():
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    listing = os.path.join(args.data, f"many-{args.many_files}x{args.many_lines}.list")
    with open(listing, "w") as f:
        f.write("".join(name + "\n" for name in files))
    commands = {"jobs": [args.cli, "-w", words, "--output-dir", outs["jobs"], "--jobs", "2"] + files}
    if args.no_sync:
        commands["jobs-no-sync"] = [args.cli, "--no-sync", "-w", words, "--output-dir", outs["jobs-no-sync"],
                                    "--jobs", "2"] + files
    commands["parallel"] = ["parallel", "--will-cite", "-j", "2", args.cli, "-w", words,
                            "-o", outs["parallel"] + "/{/}", "{}", "::::", listing]
    commands["mawk"] = ["sh", "-c", 'for f in "$1"/*.ctm; do mawk "$2" "$3" "$f" > "$4/${f##*/}"; done',
                        "loop", folder, MAWK, words, outs["mawk"]]
    for cmd in commands.values():
        run(cmd)
    median, cpu = take_turns(commands, args.many_repeats)
    names = [os.path.basename(f) for f in files]
    differ = [n for n in names if not filecmp.cmp(os.path.join(outs["jobs"], n),
                                                  os.path.join(outs["parallel"], n), shallow=False)]
    if "jobs-no-sync" in commands:
        differ += [n for n in names if not filecmp.cmp(os.path.join(outs["jobs-no-sync"], n),
                                                       os.path.join(outs["parallel"], n), shallow=False)]
    labels = {
        "jobs": "velkaro-cli --output-dir --jobs 2, one run",
        "jobs-no-sync": "the same with --no-sync",
        "parallel": "parallel -j 2 velkaro-cli, once per file",
        "mawk": "a shell loop of mawk, once per file",
    }
    print(f"many files: {args.many_files:,} transcripts of {args.many_lines:,} lines (standard shape), "
          f"the 2,000-word list; medians of {args.many_repeats} runs taking turns")
    print(f"{'command':>44} | {'wall':>7} {'ratio':>6} | {'cpu':>7}")
    for name in commands:
        print(f"{labels[name]:>44} | {median[name]:>6.3f}s {median[name] / median['mawk']:>6.3f} |"
              f" {cpu[name]:>6.3f}s")
    print("(ratio = the command's wall time / the mawk loop's)")
    print(f"the --jobs run's {len(names):,} outputs {'ARE' if not differ else 'ARE NOT'} byte for byte those of "
          f"velkaro-cli run once per file" + (f" ({len(differ)} differ, e.g. {differ[0]})" if differ else ""))
    if differ:
        differences.append("many files")
    return target("many files: velkaro-cli --jobs 2 <= 0.25 x the mawk loop", median["jobs"] / median["mawk"],
                  0.25) and not differ


def measure_crowded(args):
    """300 small transcripts saved with --output-dir into an empty folder
    and into one that already holds 10,000 files: the clean-up of stale
    temporaries looks through a folder once a run, not once a save."""
    transcript, words = generate(args.data, 100_000, small_list=2_000)
    folder = os.path.join(args.data, f"crowded-{args.crowded_files}x20")
    files = [os.path.join(folder, f"t{i:04d}.ctm") for i in range(args.crowded_files)]
    os.makedirs(folder, exist_ok=True)
    with open(transcript, "rb") as f:
        for name in files:
            with open(name, "wb") as t:
                t.writelines(f.readline() for _ in range(20))
    outs = {name: os.path.join(args.data, f"out-crowded-{name}") for name in ("empty", "crowded")}
    for d in outs.values():
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    for i in range(args.crowded_fill):
        with open(os.path.join(outs["crowded"], f"other{i:05d}.txt"), "wb") as f:
            f.write(b"x\n")
    commands = {name: [args.cli, "--no-sync", "-w", words, "--output-dir", outs[name]] + files
                for name in outs}
    for cmd in commands.values():
        run(cmd)
    median, cpu = take_turns(commands, args.crowded_repeats)
    print(f"crowded folder: {len(files)} transcripts of 20 lines, --output-dir --no-sync, into an "
          f"empty folder and into one of {args.crowded_fill:,} other files; medians of {args.crowded_repeats} runs "
          f"taking turns")
    for name in commands:
        print(f"{name:>10} | {median[name]:>6.3f}s wall | {cpu[name]:>6.3f}s cpu")
    print(f"crowded / empty: {median['crowded'] / median['empty']:.3f} in wall time, "
          f"{cpu['crowded'] / cpu['empty']:.3f} in CPU time")
    return target("crowded folder: the save into 10,000 files <= 1.1 x into an empty folder",
                  median["crowded"] / median["empty"], 1.1)


def measure_window(args):
    transcript, words = generate(args.data, 1_000_000)
    print("velkaro-window-bench, 1,000,000 lines:")
    result = subprocess.run([args.window, words, transcript, str(min(args.repeats, 3))], check=True,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    print(result.stdout, end="")
    ms = {m.group(1).strip(): float(m.group(2))
          for m in re.finditer(r"^(\S.*?)\s+([\d.]+)$", result.stdout, re.MULTILINE)}
    ok = target("window: open + process 1,000,000 lines < 1500 ms",
                ms["open + process, memos and grid filled"], 1500, " ms")
    ok &= target("window: list box refill < 200 ms", ms["add a word, list box refilled"], 200, " ms")
    rss = re.search(r"peak RSS after the first open \+ process: ([\d.]+) MB \(([\d.]+) MB", result.stdout)
    size = os.path.getsize(transcript)
    peak, before = 1e6 * float(rss.group(1)), 1e6 * float(rss.group(2))
    print(f"(the window's whole peak is {peak / size:.2f} x the transcript's {size / 1e6:.1f} MB; what the open and "
          f"process added to the peak after the list was read, {(peak - before) / size:.2f} x)")
    ok &= target("window: peak memory <= 2 x the transcript", peak / size, 2)
    return ok


def callgrind_total(cmd):
    """Instructions of one run under callgrind, counted from the start
    (--collect-atstart), start-up and the list's reading included."""
    result = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=yes",
                             "--callgrind-out-file=/dev/null"] + cmd,
                            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def measure_floor(args, shape, lines=1_000_000):
    """velkaro-cli (--plain --no-sync: the same output, written the same
    way) beside velkaro-floor, the job in plain C++ with ASCII case folding:
    CPU time, and with valgrind the instructions a line. The outputs differ
    only where velkaro-cli writes a spelling that needs Unicode's case
    folding to match (a non-ASCII word), which the floor leaves as it was."""
    transcript, words = generate(args.data, lines, shape)
    first = transcript.replace(".ctm", "-first.ctm")
    if not os.path.exists(first):
        with open(transcript, "rb") as f, open(first, "wb") as out:
            out.write(f.readline())
    prefix = "" if shape == "standard" else f"{shape}-"
    out = {name: os.path.join(args.data, f"out-floor-{prefix}{name}.ctm") for name in ("velkaro", "floor")}
    cli = [args.cli, "--plain"] + (["--no-sync"] if args.no_sync else []) + ["-w", words, "-o"]
    commands = {"velkaro": cli + [out["velkaro"], transcript], "floor": [args.floor, words, transcript, out["floor"]]}
    for cmd in commands.values():
        run(cmd)
    median, cpu = take_turns(commands, args.repeats)
    with open(out["velkaro"], "rb") as a, open(out["floor"], "rb") as b:
        differing = [(x, y) for x, y in zip(a, b) if x != y]
    unexplained = [x for x, _ in differing if x.split()[4].isascii()]
    same_length = os.path.getsize(out["velkaro"]) == os.path.getsize(out["floor"])
    print(f"{shape} shape, {lines:,} lines: velkaro-cli --plain{' --no-sync' if args.no_sync else ''} beside "
          f"velkaro-floor; medians of {args.repeats} runs taking turns")
    print(f"{'':>12} | {'wall':>7} | {'cpu':>7} {'ratio':>6}")
    for name in commands:
        print(f"{name:>12} | {median[name]:>6.3f}s | {cpu[name]:>6.3f}s {cpu[name] / cpu['floor']:>6.2f}")
    print(f"(ratio = CPU time / the floor's) lines that differ: {len(differing):,}, "
          f"{len(unexplained):,} of them not for a non-ASCII word")
    ok = not unexplained and same_length
    if not ok:
        differences.append(f"floor, {shape} shape")
    if shutil.which("valgrind"):
        totals = {name: (callgrind_total(cmd), callgrind_total(cmd[:-1] + [first] if name == "velkaro"
                                                                    else [args.floor, words, first, out["floor"]]))
                  for name, cmd in commands.items()}
        print("instructions (callgrind, counted from the start; the one-line file: start-up and the list):")
        print(f"{'':>12} | {'total':>14} {'a line':>7} | {'one-line file':>14} | {'a line more':>11}")
        for name, (total, fixed) in totals.items():
            print(f"{name:>12} | {total:>14,} {total / lines:>7.0f} | {fixed:>14,} | "
                  f"{(total - fixed) / (lines - 1):>11.0f}")
        ratio = (totals["velkaro"][0] - totals["velkaro"][1]) / (totals["floor"][0] - totals["floor"][1])
        print(f"(a line more: (total - one-line file) / (lines - 1); velkaro-cli's is {ratio:.2f} x the floor's)")
        # Instruction counts do not move with the machine's load, unlike the
        # CPU ratio above: this is the one to hold to.
        ok = target(f"{shape}: instructions a line more <= 2 x the floor's (aim 1.5)", ratio, 2) and ok
    else:
        print("(valgrind is not installed: no instruction counts)")
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--phases")
    parser.add_argument("--window")
    parser.add_argument("--qtcore", help="a QtCore program that does nothing, the tiny file's floor")
    parser.add_argument("--floor", help="velkaro-floor, the job in plain C++ with ASCII case folding")
    parser.add_argument("--data", required=True)
    parser.add_argument("--lines", type=int, nargs="+", default=[100_000, 1_000_000, 4_000_000])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--skip", nargs="*", default=[], choices=CASES, metavar="CASE",
                        help="cases to leave out: " + ", ".join(CASES))
    parser.add_argument("--huge-lines", type=int, default=16_000_000)
    parser.add_argument("--tiny-repeats", type=int, default=50)
    parser.add_argument("--many-files", type=int, default=1_000)
    parser.add_argument("--many-lines", type=int, default=2_000)
    parser.add_argument("--many-repeats", type=int, default=3)
    parser.add_argument("--crowded-files", type=int, default=300)
    parser.add_argument("--crowded-fill", type=int, default=10_000)
    parser.add_argument("--crowded-repeats", type=int, default=7)
    args = parser.parse_args()
    os.makedirs(args.data, exist_ok=True)
    wanted = [c for c in CASES if c not in args.skip]
    started = time.perf_counter()

    args.no_sync = cli_has_no_sync(args.cli)
    if not args.no_sync:
        print("velkaro-cli --no-sync: not available (its --help does not list it); "
              "the runs with --no-sync are left out")
    print(f"cases: {', '.join(wanted)}" + (f" (skipped: {', '.join(args.skip)})" if args.skip else ""))
    ok = True

    if "check" in wanted:
        print()
        for shape in SHAPES:
            ok &= check(args, shape)

    rows = {}
    if "scaling" in wanted:
        for shape, description in SHAPES.items():
            rows[shape] = [measure(args, shape, n) for n in args.lines]
            print()
            print(f"{description}; list {rows[shape][0]['list'] / 1e6:.1f} MB")
            print_scaling(args, rows[shape])
            differences.extend(f"{shape} shape, {r['lines']:,} lines" for r in rows[shape] if not r["same"])
            ok &= all(r["same"] for r in rows[shape])
            print()
            ok &= scaling_targets(shape, rows[shape])

    if "stdin" in wanted:
        print()
        ok &= measure_stdin(args, 1_000_000)

    if "huge" in wanted:
        print()
        ok &= measure_huge(args)

    if "tiny" in wanted:
        print()
        ok &= measure_tiny(args)

    if "many" in wanted:
        if shutil.which("parallel") is None:
            print("\nmany files: GNU parallel is not installed; case left out")
        else:
            print()
            ok &= measure_many(args)

    if "crowded" in wanted:
        print()
        ok &= measure_crowded(args)

    if "phases" in wanted and args.phases:
        transcript, words = generate(args.data, 1_000_000)
        print()
        print("velkaro-phases, 1,000,000 lines:", flush=True)
        subprocess.run([args.phases, words, transcript, os.path.join(args.data, "out-phases.ctm"),
                        str(args.repeats)], check=True)

    if "window" in wanted and args.window and os.path.exists(args.window):
        print()
        ok &= measure_window(args)

    if "floor" in wanted and args.floor and os.path.exists(args.floor):
        for shape in SHAPES:
            print()
            ok &= measure_floor(args, shape)

    print()
    missed = [r for r in results if not r[1]]
    print(f"targets: {len(results) - len(missed)} met, {len(missed)} missed "
          f"(the whole run took {time.perf_counter() - started:.0f} s; load average now "
          f"{' '.join(open('/proc/loadavg').read().split()[:3])})")
    for name, met, shown in results:
        print(f"  {'met   ' if met else 'MISSED'}  {name}: {shown}")
    if differences:
        print(f"OUTPUTS DIFFER: {', '.join(differences)} (see above)")
    else:
        print("every output compared was as it must be (byte for byte)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
