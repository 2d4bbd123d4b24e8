#!/usr/bin/env python3
"""Case-sensitive word error rate of what velkaro-cli learns, on the Earnings-21 calls.

Leave one out: for each call, velkaro-cli learns from the OTHER calls'
corrected transcripts (and, for sentence starts, their recogniser CTMs),
applies what it learned to the call's lower-case CTM, and the result is
scored against the call's corrected transcript, case-sensitively. It prints
one table (the edits of all calls over all their reference words), the
figures of each call, and which calls a row makes worse than the list
alone. Nothing is learned or applied here: every list, model and output
comes from velkaro-cli, so the rules exist once, in the program.

Run it from the repository after building (standard library only; Python
3.9 or later; the dictionary rows read /usr/share/dict/american-english:
apt-get install wamerican):

    python3 tools/earnings_wer.py                          # build/cli/velkaro-cli
    python3 tools/earnings_wer.py --cli PATH --data DIR    # another program or data
    python3 tools/earnings_wer.py --keep DIR               # keep every list, model and output
    python3 tools/earnings_wer.py --self-check             # the scoring checks only

For each call, from the other calls:
    velkaro-cli learn -o LIST OTHERS...
    velkaro-cli learn --dictionary WORDLIST -o DLIST
        --sentence-model MODEL --recognised DATA/ctm OTHERS...
and the rows apply (velkaro-cli -w L --plain -o OUT CALL.ctm ...):
  nothing            the recogniser's lower case (an empty list)
  learned            LIST, its single words only
  + names            LIST whole, multi-word names included
  + risky skipped    the same with --skip-risky --learned-from OTHERS...
                     --dictionary WORDLIST
  dictionary         DLIST (learn --dictionary)
  + risky skipped    DLIST with --skip-risky as above: "the list alone"
  + pause            the list alone with --sentence-starts --pause T, T the
                     best pause of the nine (the model file's pause-threshold)
  + model            the list alone with --sentence-model MODEL (learned on
                     the nine)
  floor              case ignored (lower-cased on both sides)

Scoring: punctuation is stripped from both sides; an apostrophe or hyphen is
kept between two letters or digits, so "don't", "long-term" and "COVID-19"
stay one word, as each is one CTM line, and the cut-off "the-" is "the".
A tag such as <inaudible> is scored as the word "inaudible" (the recogniser's
<unk> as "unk"), as plain punctuation stripping leaves it; --drop-tags drops
them and --split-hyphens splits at hyphens. Words are aligned with the
Levenshtein distance over words; WER = edits / reference words.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from collections import defaultdict
from dataclasses import dataclass
from pathlib import Path

DEFAULT_DATA = Path(__file__).resolve().parents[2] / "shared/data/earnings21-dev"

WORD_LIST = Path("/usr/share/dict/american-english")  # Debian package wamerican


# ---------------------------------------------------------------------------
# Word error rate
# ---------------------------------------------------------------------------

def edit_distance(ref, hyp):
    """Levenshtein distance between two word sequences (substitution,
    insertion, deletion each cost 1), with the bit-parallel algorithm of
    Myers (1999) in Hyyro's formulation: one bit per reference word, one
    step per hypothesis word."""
    m = len(ref)
    if m == 0:
        return len(hyp)
    match = defaultdict(int)   # word -> bit i set where ref[i] is that word
    for i, word in enumerate(ref):
        match[word] |= 1 << i
    mask = (1 << m) - 1
    top = 1 << (m - 1)
    plus, minus = mask, 0      # vertical +1 / -1 differences of the DP column
    score = m
    for word in hyp:
        eq = match.get(word, 0)
        xv = eq | minus
        xh = ((((eq & plus) + plus) & mask) ^ plus) | eq
        hplus = minus | (~(xh | plus) & mask)
        hminus = plus & xh
        if hplus & top:
            score += 1
        elif hminus & top:
            score -= 1
        hplus = ((hplus << 1) | 1) & mask   # row 0 grows by one each column
        hminus = (hminus << 1) & mask
        plus = hminus | (~(xv | hplus) & mask)
        minus = hplus & xv
    return score


def edit_distance_table(ref, hyp):
    """The textbook dynamic programme, to check edit_distance against."""
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (r != h))
    return row[-1]


def self_check():
    """Hand-made cases with known distances, then random ones against the table."""
    import random
    cases = [
        ("the cat sat", "the cat sat", 0),
        ("the cat sat", "the Cat sat", 1),             # case counts
        ("a b c d", "a c d", 1),                       # one deletion
        ("a b c", "x a b c y", 2),                     # two insertions
        ("", "a b", 2),
        ("a b", "", 2),
        ("Bank of America", "bank of america", 2),
    ]
    for ref, hyp, want in cases:
        got = edit_distance(ref.split(), hyp.split())
        assert got == want, (ref, hyp, got, want)
    rng = random.Random(7)
    for _ in range(300):
        ref = [rng.choice("abcd") for _ in range(rng.randint(0, 70))]
        hyp = [rng.choice("abcd") for _ in range(rng.randint(0, 70))]
        assert edit_distance(ref, hyp) == edit_distance_table(ref, hyp), (ref, hyp)
    assert score_words("Cisco's long-term <unk> we're, the- U.S. 50% workers'") == \
        ["Cisco's", "long-term", "unk", "we're", "the", "US", "50", "workers"]
    print("self-check passed: edit distance (307 cases), scoring")


# ---------------------------------------------------------------------------
# Scoring tokens
# ---------------------------------------------------------------------------

def is_tag(token):
    """<unk>, <inaudible>, <crosstalk>., ... (a trailing mark allowed)."""
    core = token.rstrip(".,?!;:\u2026")
    return len(core) > 2 and core[0] == "<" and core[-1] == ">"


def score_words(text, split_hyphens=False, drop_tags=False):
    """The words of a text as they are scored: punctuation removed, an
    apostrophe or a hyphen kept only between two letters or digits ("don't",
    "long-term" and "COVID-19" stay one word, as they are one CTM line; the
    cut-off "the-" is "the"). A tag such as <inaudible> is the word
    "inaudible" unless drop_tags; split_hyphens makes "long-term" two words."""
    words = []
    for token in text.split():
        if drop_tags and is_tag(token):
            continue
        for part in (token.replace("-", " ").split() if split_hyphens else [token]):
            kept = [c for i, c in enumerate(part)
                    if c.isalnum() or (c in "'-" and 0 < i < len(part) - 1
                                       and part[i - 1].isalnum() and part[i + 1].isalnum())]
            if kept:
                words.append("".join(kept))
    return words


def wer_counts(ref_words, hyp_words, ignore_case=False):
    if ignore_case:
        ref_words = [w.lower() for w in ref_words]
        hyp_words = [w.lower() for w in hyp_words]
    return edit_distance(ref_words, hyp_words), len(ref_words)


# ---------------------------------------------------------------------------
# Reading the data
# ---------------------------------------------------------------------------

def read_lines(path):
    with open(path, encoding="utf-8-sig") as f:
        return [line.rstrip("\r\n") for line in f]


def read_ctm(path):
    """[(file, channel), word] for each CTM line, in order."""
    rows = []
    for line in read_lines(path):
        fields = line.split()
        if len(fields) >= 5:
            rows.append(((fields[0], fields[1]), fields[4]))
    return rows


def read_list(path):
    """A capital-word list file: UTF-8, one entry a line, first spelling wins."""
    return dedupe(line.strip() for line in read_lines(path))


def write_list(path, entries):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for entry in entries:
            f.write(entry + "\n")


def dedupe(entries):
    seen, kept = set(), []
    for entry in entries:
        key = entry.lower()
        if entry and key not in seen:
            seen.add(key)
            kept.append(entry)
    return kept


# ---------------------------------------------------------------------------
# velkaro-cli: every list, model and output
# ---------------------------------------------------------------------------

class VelkaroCli:
    """Learns and applies by running the program."""

    def __init__(self, path, word_list, keep=None):
        self.path = str(Path(path).resolve())
        self.word_list = str(word_list)
        if keep:
            os.makedirs(keep, exist_ok=True)
            self.tmp = str(keep)
        else:
            self.scratch = tempfile.TemporaryDirectory(prefix="earnings_wer.")
            self.tmp = self.scratch.name
        self.learn_seconds = 0.0

    def run(self, args):
        done = subprocess.run([self.path] + args, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"velkaro-cli failed ({done.returncode}): {' '.join(args)}\n{done.stderr}")
        return done.stdout

    def file(self, call, name):
        return os.path.join(self.tmp, f"{call}.{name}")

    def learn(self, call, others, recognised):
        """(list, list with the dictionary's names, model file, pause T)."""
        plain, dictionary, model = self.file(call, "list.txt"), self.file(call, "dlist.txt"), \
            self.file(call, "model.txt")
        self.run(["learn", "-o", plain] + [str(p) for p in others])
        started = time.monotonic()
        self.run(["learn", "--dictionary", self.word_list, "-o", dictionary, "--sentence-model", model,
                  "--recognised", str(recognised)] + [str(p) for p in others])
        self.learn_seconds += time.monotonic() - started
        pause = None
        for line in read_lines(model):
            if line.startswith("pause-threshold "):
                pause = line.split()[1]
        if pause is None:
            sys.exit(f"{model}: no pause-threshold line")
        return read_list(plain), dictionary, model, pause

    def skip_risky_options(self, others):
        options = ["--skip-risky", "--dictionary", self.word_list]
        for p in others:
            options += ["--learned-from", str(p)]
        return options

    def apply(self, call, row, list_file, ctm_path, extra=()):
        out = self.file(call, f"{row}.ctm")
        self.run(["-w", list_file, "--plain", "-o", out] + list(extra) + [str(ctm_path)])
        return [word for _, word in read_ctm(out)]


# ---------------------------------------------------------------------------
# The loop
# ---------------------------------------------------------------------------

ROWS = [
    ("nothing", "nothing (recogniser's lower case)"),
    ("learned", "learned, single words"),
    ("names", "learned + multi-word names"),
    ("safe", "learned + names, risky skipped"),
    ("dict", "learned --dictionary"),
    ("dsafe", "... risky skipped: the list alone"),
    ("pause", "the list + pause rule (T of the nine)"),
    ("model", "the list + sentence model (of the nine)"),
    ("floor", "floor: case ignored"),
]


@dataclass
class Settings:
    split_hyphens: bool = False
    drop_tags: bool = False


def measure(data, tool, settings):
    """({call: {row: (edits, reference words)}}, {call: pause T})."""
    def words(text):
        return score_words(text, settings.split_hyphens, settings.drop_tags)

    corrected = sorted((data / "corrected").glob("*.txt"))
    if not corrected:
        sys.exit(f"no corrected/*.txt under {data}")
    results, pauses = {}, {}
    for path in corrected:
        call = path.stem
        ref = words("\n".join(read_lines(path)))
        ctm = data / "ctm" / f"{call}.ctm"
        others = [p for p in corrected if p != path]
        learned, dlist, model, pause = tool.learn(call, others, data / "ctm")
        pauses[call] = pause
        single, whole, empty = tool.file(call, "single.txt"), tool.file(call, "whole.txt"), \
            tool.file(call, "empty.txt")
        write_list(single, [e for e in learned if " " not in e])
        write_list(whole, learned)
        write_list(empty, [])
        skip = tool.skip_risky_options(others)
        runs = {
            "nothing": (empty, ()),
            "learned": (single, ()),
            "names": (whole, ()),
            "safe": (whole, skip),
            "dict": (dlist, ()),
            "dsafe": (dlist, skip),
            "pause": (dlist, tuple(skip) + ("--sentence-starts", "--pause", pause)),
            "model": (dlist, tuple(skip) + ("--sentence-model", model)),
        }
        results[call] = {}
        for row, (list_file, extra) in runs.items():
            hyp = words(" ".join(tool.apply(call, row, list_file, ctm, extra)))
            results[call][row] = wer_counts(ref, hyp)
        lower = words(" ".join(w for _, w in read_ctm(ctm)))
        results[call]["floor"] = wer_counts(ref, lower, ignore_case=True)
        print(f"  {call}: done", file=sys.stderr)
    return results, pauses


def percent(edits, words):
    return 100.0 * edits / words if words else 0.0


def print_tables(results, pauses):
    calls = sorted(results)
    print(f"{'what is applied':42} {'WER %':>7} {'edits':>7} {'words':>7}")
    for row, label in ROWS:
        edits = sum(results[c][row][0] for c in calls)
        words = sum(results[c][row][1] for c in calls)
        print(f"{label:42} {percent(edits, words):7.2f} {edits:7d} {words:7d}")
    print()
    print("per call, WER % (columns as the rows above; T: the pause chosen on the other nine):")
    print(f"{'call':9} {'words':>6} {'T':>5} " + " ".join(f"{row:>8}" for row, _ in ROWS))
    for c in calls:
        cells = " ".join(f"{percent(*results[c][row]):8.2f}" for row, _ in ROWS)
        print(f"{c:9} {results[c]['nothing'][1]:6d} {pauses[c]:>5} {cells}")
    print()
    for row in ("learned", "names", "safe", "dict", "dsafe"):
        worse = [c for c in calls if results[c]["nothing"][0] < results[c][row][0]]
        print(f"calls where applying no list beats '{row}': {', '.join(worse) or 'none'}")
    def worse(row, than):
        return [f"{c} (+{percent(*results[c][row]) - percent(*results[c][than]):.2f})" for c in calls
                if results[c][row][0] > results[c][than][0]]
    print(f"calls where skipping risky entries costs: {', '.join(worse('dsafe', 'dict')) or 'none'}")
    for row in ("pause", "model"):
        print(f"calls where '{row}' is worse than the list alone: {', '.join(worse(row, 'dsafe')) or 'none'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--data", type=Path, default=DEFAULT_DATA,
                        help="folder with ctm/ID.ctm and corrected/ID.txt")
    parser.add_argument("--cli", metavar="PATH", default=str(Path(__file__).resolve().parents[1] /
                                                             "build/cli/velkaro-cli"),
                        help="velkaro-cli to learn and apply (default: build/cli/velkaro-cli)")
    parser.add_argument("--word-list", type=Path, default=WORD_LIST,
                        help="plain word list for ordinary words and dictionary names")
    parser.add_argument("--split-hyphens", action="store_true",
                        help="score 'long-term' as two words")
    parser.add_argument("--drop-tags", action="store_true",
                        help="score no word for tags such as <inaudible> and <unk>")
    parser.add_argument("--keep", metavar="DIR", help="keep every list, model and output here")
    parser.add_argument("--self-check", action="store_true", help="check the WER function only")
    args = parser.parse_args()

    self_check()
    if args.self_check:
        return
    if not args.word_list.exists():
        sys.exit(f"no word list at {args.word_list}: apt-get install wamerican, or give --word-list")
    settings = Settings(args.split_hyphens, args.drop_tags)
    tool = VelkaroCli(args.cli, args.word_list, args.keep)
    print(f"data: {args.data}\nlearn and apply: velkaro-cli ({tool.path})\n"
          f"ordinary words and names from {args.word_list}\n"
          f"scoring: hyphenated words {'split' if args.split_hyphens else 'whole'}, "
          f"tags {'dropped' if args.drop_tags else 'scored as words'}\n")
    results, pauses = measure(args.data, tool, settings)
    print_tables(results, pauses)
    print(f"\nlearning the list and the model, all calls: {tool.learn_seconds:.1f} s")


if __name__ == "__main__":
    main()
