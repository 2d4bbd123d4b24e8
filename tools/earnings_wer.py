#!/usr/bin/env python3
"""Case-sensitive word error rate of capital-word lists on the Earnings-21 calls.

For each call, capital-word lists are built from the OTHER calls' corrected
transcripts, applied to the call's lower-case CTM, and the result is compared
with the call's corrected transcript, case-sensitively. It prints one table
(the edits of all calls over all their reference words) and the figures of
each call. About 40 s on one core.

Run it from the repository (standard library only; Python 3.9 or later; the
dictionary rows read /usr/share/dict/american-english: apt-get install
wamerican):

    python3 tools/earnings_wer.py                         # the table
    python3 tools/earnings_wer.py --data DIR              # calls elsewhere
    python3 tools/earnings_wer.py --cli build/cli/velkaro-cli
    python3 tools/earnings_wer.py --cli build/cli/velkaro-cli --cli-learn
    python3 tools/earnings_wer.py --risk dictionary       # another risk rule
    python3 tools/earnings_wer.py --hunspell              # ordinary words from hunspell
    python3 tools/earnings_wer.py --lists-dir /tmp/lists  # keep every list made
    python3 tools/earnings_wer.py --self-check            # the checks only

WHO LEARNS AND APPLIES: by default the Python prototype in this file
(`PrototypeTool`). `--cli PATH` hands every "apply" to the real program
(`velkaro-cli -w LIST --plain -o OUT IN.ctm`), and `--cli-learn` also every
"learn" (`velkaro-cli learn --words LIST -o NEWLIST CORRECTED...`); see
`VelkaroCli`. With `--cli-learn` the program also does the last two rows:
risky entries are left out by `--skip-risky --learned-from CORRECTED...
--dictionary WORDLIST` when the list is applied, and the dictionary names are
added by `learn --dictionary WORDLIST`. The raw list and the majority filter
stay in Python either way (they are the issue's baselines, not Velkaro's).

The rows:
  nothing            the recogniser's lower case
  raw list           every word seen capitalised mid-sentence in the other
                     calls, applied one word at a time as Velkaro does today
  majority filter    the raw list, keeping the words seen capitalised more
                     often than in lower case mid-sentence
  learned            the raw list through learn, its single words only
  + multi-word       the whole learned list, multi-word names included
  + risky skipped    the same without the entries the risk rule flags
  + dictionary names the same, followed by the word list's names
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
from collections import Counter, defaultdict
from dataclasses import dataclass, field
from pathlib import Path

DEFAULT_DATA = Path(__file__).resolve().parents[2] / "shared/data/earnings21-dev"

# Marks after which the next word's capital is forced by the sentence.
ISSUE_SENTENCE_MARKS = ".?!"          # the issue's definition (raw list, majority filter)
LEARN_SENTENCE_MARKS = ".?!\u2026"    # learn also treats an ellipsis as a sentence end

# Lower-case words that may join capitalised words into one name
# ("Bank of America"); a name never starts or ends with one.
CONNECTORS = frozenset({"of", "the", "de"})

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
    # Forced capitals: line start, after . ? ! and the ellipsis, all-capitals lines.
    words = line_words("Then Bank of America… Okay, we met Apple. Good.", LEARN_SENTENCE_MARKS)
    assert [(w.text, w.counted) for w in words] == [
        ("Then", False), ("Bank", True), ("of", True), ("America", True), ("Okay", False),
        ("we", True), ("met", True), ("Apple", True), ("Good", False)]
    assert name_spans(words) == [(1, 4)]
    assert not any(w.counted for w in line_words("WE MET APPLE.", LEARN_SENTENCE_MARKS))
    texts = [["We met Bank of America and the bank.", "Then Bank of America, and Apple.",
              "So apple and Apple and Cisco.", "We like Cisco and cisco."]]
    assert learn(["Apple", "Will"], texts) == \
        ["Apple", "Will", "Bank", "America", "Cisco", "Bank of America"]
    # A tie keeps an entry, in its own spelling; more lower case drops it.
    assert learn(["apple", "Cisco"], texts + [["I saw cisco, cisco and apple."]]) == \
        ["apple", "Bank", "America", "Bank of America"]
    # Longest name first; a name does not run across files or channels.
    rows = [(("f", "A"), w) for w in "new york city new york york".split()] + \
        [(("f", "A"), "new"), (("f", "B"), "york")]
    assert apply_names(["York", "New York", "New York City"], rows) == \
        "New York City New York York new York".split()
    print("self-check passed: edit distance (307 cases), scoring, counting, learn, apply")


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
# Counting capitals where the sentence does not force them
# ---------------------------------------------------------------------------

@dataclass
class Word:
    text: str            # punctuation around it removed
    counted: bool        # its capital is not forced, and it is a whole word
    ends_name: bool      # punctuation follows it, so no name runs past it


def strip_around(token):
    """The token without punctuation before its first or after its last
    letter or digit ("Cisco's," -> "Cisco's", "(AT&T)" -> "AT&T")."""
    start, end = 0, len(token)
    while start < end and not token[start].isalnum():
        start += 1
    while end > start and not token[end - 1].isalnum():
        end -= 1
    return token[start:end]


def has_letter(text):
    return any(c.isalpha() for c in text)


def is_capitalised(text):
    return any(c.isupper() for c in text)


def line_words(line, sentence_marks):
    """The words of one corrected line, each marked whether it counts.

    A word's capital is forced (and it does not count) when it is the first
    word of the line, or the token before it ended with a sentence mark, or
    the whole line is written in capitals. Tags and tokens without a letter
    or digit are passed over (they neither count nor end a sentence, unless
    they end with a sentence mark themselves). A cut-off word ("the-") does
    not count either.
    """
    all_capitals = has_letter(line) and not any(c.islower() for c in line)
    words = []
    at_start = True
    for token in line.split():
        ends_sentence = token.rstrip(")]}\"'\u201d\u2019").endswith(tuple(sentence_marks))
        text = strip_around(token)
        if not text or is_tag(token):
            at_start = at_start or ends_sentence
            continue
        fragment = token.endswith("-")
        counted = not (at_start or all_capitals or fragment)
        ends_name = fragment or not token[-1].isalnum()
        words.append(Word(text, counted, ends_name))
        at_start = ends_sentence
    return words


def name_spans(words):
    """(start, end) of each name in a line's words: a maximal run of two or
    more capitalised words whose first word counts, possibly joined by
    connectors ("Bank of America"), never running past punctuation, and
    neither starting nor ending with a connector."""
    spans = []
    start = last = None
    capitals = 0

    def finish():
        nonlocal start, last, capitals
        if capitals >= 2:
            spans.append((start, last + 1))
        start = last = None
        capitals = 0

    for i, w in enumerate(words):
        if is_capitalised(w.text) and (start is not None or w.counted):
            if start is None:
                start = i
            last = i
            capitals += 1
        elif start is None or w.text.lower() not in CONNECTORS:
            finish()
        if w.ends_name:
            finish()
    finish()
    return spans


@dataclass
class Tally:
    capitalised: int = 0
    lower: int = 0
    alone: int = 0      # capitalised outside a multi-word name (single words only)
    spellings: Counter = field(default_factory=Counter)   # capitalised spellings

    def add(self, spelling, capitalised, alone=False):
        if capitalised:
            self.capitalised += 1
            self.alone += alone
            self.spellings[spelling] += 1
        else:
            self.lower += 1

    def spelling(self):
        """The most frequent capitalised spelling (the first seen on a tie)."""
        return self.spellings.most_common(1)[0][0]


def count_words(texts, sentence_marks):
    """Lower-cased word -> Tally over the counted words of all texts."""
    tallies = defaultdict(Tally)
    for lines in texts:
        for line in lines:
            words = line_words(line, sentence_marks)
            inside = {i for a, b in name_spans(words) for i in range(a, b)}
            for i, w in enumerate(words):
                if w.counted and has_letter(w.text):
                    tallies[w.text.lower()].add(w.text, is_capitalised(w.text), i not in inside)
    return tallies


def count_names(texts, sentence_marks, keys):
    """(word, word, ...) lower-cased -> Tally over every occurrence of those
    word sequences whose first word counts and which no punctuation
    interrupts. An occurrence is capitalised when each of its words that is
    not a connector carries a capital, else it counts as lower case."""
    by_first = defaultdict(set)
    for key in keys:
        by_first[key[0]].add(key)
    tallies = defaultdict(Tally)
    for lines in texts:
        for line in lines:
            words = line_words(line, sentence_marks)
            lowered = [w.text.lower() for w in words]
            for i, w in enumerate(words):
                if not w.counted:
                    continue
                for key in by_first.get(lowered[i], ()):
                    n = len(key)
                    if tuple(lowered[i:i + n]) != key:
                        continue
                    if any(words[j].ends_name for j in range(i, i + n - 1)):
                        continue
                    found = [x.text for x in words[i:i + n]]
                    capitalised = all(is_capitalised(t) for t, k in zip(found, key)
                                      if k not in CONNECTORS)
                    tallies[key].add(" ".join(found), capitalised)
    return tallies


# ---------------------------------------------------------------------------
# The lists
# ---------------------------------------------------------------------------

def raw_list(texts):
    """Every word seen capitalised mid-sentence, as the issue built it."""
    tallies = count_words(texts, ISSUE_SENTENCE_MARKS)
    return [t.spelling() for t in tallies.values() if t.capitalised > 0]


def majority_filter(entries, texts):
    """The entries seen capitalised more often than in lower case mid-sentence."""
    tallies = count_words(texts, ISSUE_SENTENCE_MARKS)
    return [e for e in entries
            if tallies[e.lower()].capitalised > tallies[e.lower()].lower]


def entry_key(entry):
    return tuple(entry.lower().split())


def learn(existing, texts, min_count=2):
    """The prototype of `velkaro-cli learn`.

    Keeps each existing entry unless the texts show it more often in lower
    case than capitalised (where capitals are not forced); adds every word
    and multi-word name seen capitalised more often than not and at least
    `min_count` times, in its most frequent spelling. Existing entries come
    first, in their order and spelling; single words follow in order of
    first sighting, then names, shorter first.
    """
    words = count_words(texts, LEARN_SENTENCE_MARKS)
    seen_names = set()
    for lines in texts:
        for line in lines:
            ws = line_words(line, LEARN_SENTENCE_MARKS)
            seen_names.update(tuple(w.text.lower() for w in ws[a:b]) for a, b in name_spans(ws))
    existing = dedupe(existing)
    names = count_names(texts, LEARN_SENTENCE_MARKS,
                        seen_names | {entry_key(e) for e in existing if " " in e.strip()})

    def tally(key):
        return words[key[0]] if len(key) == 1 else names[key]

    kept = [e for e in existing if tally(entry_key(e)).lower <= tally(entry_key(e)).capitalised]
    known = {entry_key(e) for e in existing}
    added = []
    for key in [(w,) for w in words] + sorted(seen_names, key=lambda k: (len(k), k)):
        t = tally(key)
        if key not in known and t.capitalised > t.lower and t.capitalised >= min_count:
            added.append(t.spelling())
            known.add(key)
    return kept + added


# ---------------------------------------------------------------------------
# The dictionary: ordinary words (the risk check) and names
# ---------------------------------------------------------------------------

def read_word_list(path=WORD_LIST):
    """(ordinary, names) from a plain word list such as Debian's wamerican:
    ordinary = the words it spells in lower case ("apple", "banks", "i");
    names = lower-cased word -> spelling, for the words it spells only with
    capitals ("utrecht" -> "Utrecht", "cisco" -> "Cisco", "i'm" -> "I'm")."""
    try:
        with open(path, encoding="utf-8") as f:
            words = [w.strip() for w in f if w.strip()]
    except FileNotFoundError:
        sys.exit(f"no word list at {path}: apt-get install wamerican, or give --word-list")
    ordinary = {w for w in words if not is_capitalised(w)}
    names = {}
    for w in words:
        if is_capitalised(w) and w.lower() not in ordinary:
            names.setdefault(w.lower(), w)
    return ordinary, names


def hunspell_ordinary(words):
    """The words (lower case) that hunspell with en_US accepts, in one run."""
    words = sorted(set(words))
    out = subprocess.run(["hunspell", "-d", "en_US", "-l"], input="\n".join(words) + "\n",
                         capture_output=True, text=True, check=True).stdout
    rejected = set(out.split())
    return {w for w in words if w not in rejected}


# An entry is risky when rule(ordinary, tally) holds; single words only.
# ordinary: its lower-case form is an ordinary word of the language.
RISK_RULES = {
    # ordinary, and written in lower case at least once where capitals are
    # not forced (the default)
    "dictionary+lower": lambda ordinary, t: ordinary and t.lower > 0,
    # ordinary, and not capitalised on its own (outside a longer name) more
    # often than written in lower case
    "dictionary+alone": lambda ordinary, t: ordinary and t.alone <= t.lower,
    # ordinary, whatever the transcripts show
    "dictionary": lambda ordinary, t: ordinary,
    # written in lower case at least once, whatever the dictionary says
    "lower": lambda ordinary, t: t.lower > 0,
}


def risky_entries(entries, tallies, ordinary, rule):
    """The single-word entries that `rule` flags. Multi-word names are never
    risky: their context is what makes them safe."""
    check = RISK_RULES[rule]
    return {e for e in entries
            if " " not in e and check(e.lower() in ordinary, tallies[e.lower()])}


def dictionary_names(names, tallies):
    """The dictionary's names, less those the transcripts show more often in
    lower case than capitalised (the rule learn applies to kept entries)."""
    empty = Tally()
    return [spelling for key, spelling in names.items()
            if tallies.get(key, empty).lower <= tallies.get(key, empty).capitalised]


# ---------------------------------------------------------------------------
# Applying a list (the prototype of Velkaro's replacement)
# ---------------------------------------------------------------------------

def apply_single(entries, rows):
    """As Velkaro does today: a CTM word equal to a single-word entry when
    case is ignored takes the entry's spelling."""
    spelling = {}
    for e in entries:
        if " " not in e:
            spelling.setdefault(e.lower(), e)
    return [spelling.get(word.lower(), word) for _, word in rows]


def apply_names(entries, rows):
    """With multi-word names: an entry holding blanks matches consecutive
    CTM lines of the same file and channel whose words equal its words
    (case ignored), and each line takes its own word's spelling. Scanning
    from the first line, the longest entry starting at a line wins; the
    lines it covers are not matched again."""
    by_first = defaultdict(list)
    seen = set()
    for e in entries:
        parts = e.split()
        key = tuple(p.lower() for p in parts)
        if parts and key not in seen:
            seen.add(key)
            by_first[key[0]].append((key, parts))
    for candidates in by_first.values():
        candidates.sort(key=lambda c: -len(c[0]))
    out = [word for _, word in rows]
    i = 0
    while i < len(rows):
        step = 1
        for key, parts in by_first.get(rows[i][1].lower(), ()):
            n = len(key)
            span = rows[i:i + n]
            if len(span) == n and all(r[0] == rows[i][0] and r[1].lower() == k
                                      for r, k in zip(span, key)):
                out[i:i + n] = parts
                step = n
                break
        i += step
    return out


# ---------------------------------------------------------------------------
# Who learns and applies: the prototype or the real velkaro-cli
# ---------------------------------------------------------------------------

class PrototypeTool:
    """Learn and apply as prototyped in this file."""
    name = "Python prototype"

    def learn(self, existing, corrected_paths, with_dictionary=False):
        return learn(existing, [read_lines(p) for p in corrected_paths])

    def does_risk_and_dictionary(self, settings):
        return False

    def apply(self, entries, ctm_path, names=True, extra=()):
        rows = read_ctm(ctm_path)
        return apply_names(entries, rows) if names else apply_single(entries, rows)


class VelkaroCli(PrototypeTool):
    """The real program. Apply: `velkaro-cli -w LIST --plain -o OUT IN.ctm`;
    with learn_too, learn: `velkaro-cli learn --words LIST -o NEWLIST CORRECTED...`
    (until the program has learn, leave --cli-learn off and the prototype learns)."""

    def __init__(self, path, learn_too, word_list):
        self.path = str(Path(path).resolve())
        self.learn_too = learn_too
        self.word_list = str(word_list)
        self.name = f"velkaro-cli ({self.path})" + (", learn too" if learn_too else "")
        self.scratch = tempfile.TemporaryDirectory(prefix="earnings_wer.")
        self.tmp = self.scratch.name

    def run(self, args):
        done = subprocess.run([self.path] + args, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"velkaro-cli failed ({done.returncode}): {' '.join(args)}\n{done.stderr}")

    def learn(self, existing, corrected_paths, with_dictionary=False):
        if not self.learn_too:
            return super().learn(existing, corrected_paths)
        words, out = os.path.join(self.tmp, "in.txt"), os.path.join(self.tmp, "learned.txt")
        write_list(words, existing)
        dictionary = ["--dictionary", self.word_list] if with_dictionary else []
        self.run(["learn", "--words", words, "-o", out] + dictionary + [str(p) for p in corrected_paths])
        return read_list(out)

    def does_risk_and_dictionary(self, settings):
        # The program has the default risk rule and the plain word list only.
        return self.learn_too and settings.risk_rule == "dictionary+lower" and not settings.hunspell

    def skip_risky_options(self, corrected_paths):
        options = ["--skip-risky", "--dictionary", self.word_list]
        for p in corrected_paths:
            options += ["--learned-from", str(p)]
        return options

    def apply(self, entries, ctm_path, names=True, extra=()):
        # The program decides itself whether it knows multi-word names; a
        # list without them is given where the row asks for single words.
        words, out = os.path.join(self.tmp, "list.txt"), os.path.join(self.tmp, "out.ctm")
        write_list(words, entries if names else [e for e in entries if " " not in e])
        self.run(["-w", words, "--plain", "-o", out] + list(extra) + [str(ctm_path)])
        return [word for _, word in read_ctm(out)]


# ---------------------------------------------------------------------------
# The loop
# ---------------------------------------------------------------------------

ROWS = [
    ("nothing", "nothing (recogniser's lower case)"),
    ("raw", "raw list, applied as Velkaro does today"),
    ("majority", "raw list, majority filter"),
    ("learned", "raw list through learn, single words"),
    ("names", "learned + multi-word names"),
    ("safe", "learned + multi-word, risky skipped"),
    ("dict", "... + dictionary names"),
    ("floor", "floor: case ignored"),
]


@dataclass
class Settings:
    risk_rule: str = "dictionary+lower"
    hunspell: bool = False          # ordinary words from hunspell, not the word list
    split_hyphens: bool = False
    drop_tags: bool = False


def lists_for_call(tool, others, dictionary, settings):
    """{row: (entries, multi-word apply?, extra apply options)} built from the
    other calls' files."""
    texts = [read_lines(p) for p in others]
    raw = raw_list(texts)
    learned = tool.learn(raw, others)
    tallies = count_words(texts, LEARN_SENTENCE_MARKS)
    ordinary, names = dictionary
    if settings.hunspell:
        ordinary = hunspell_ordinary(e.lower() for e in learned if " " not in e)
    risky = risky_entries(learned, tallies, ordinary, settings.risk_rule)
    safe = [e for e in learned if e not in risky]
    rows = {
        "nothing": ([], False, ()),
        "raw": (raw, False, ()),
        "majority": (majority_filter(raw, texts), False, ()),
        "learned": ([e for e in learned if " " not in e], False, ()),
        "names": (learned, True, ()),
        "safe": (safe, True, ()),
        # after the list, so that the list's own spelling wins
        "dict": (dedupe(safe + dictionary_names(names, tallies)), True, ()),
    }
    if tool.does_risk_and_dictionary(settings):
        skip = tool.skip_risky_options(others)
        rows["safe"] = (learned, True, skip)
        rows["dict"] = (tool.learn(raw, others, with_dictionary=True), True, skip)
    return rows


def measure(data, tool, dictionary, settings, lists_dir=None):
    """{call: {row: (edits, reference words)}}."""
    def words(text):
        return score_words(text, settings.split_hyphens, settings.drop_tags)

    corrected = sorted((data / "corrected").glob("*.txt"))
    if not corrected:
        sys.exit(f"no corrected/*.txt under {data}")
    results = {}
    for path in corrected:
        call = path.stem
        ref = words("\n".join(read_lines(path)))
        ctm = data / "ctm" / f"{call}.ctm"
        others = [p for p in corrected if p != path]
        results[call] = {}
        for row, (entries, names, extra) in lists_for_call(tool, others, dictionary, settings).items():
            if lists_dir:
                write_list(Path(lists_dir) / f"{call}.{row}.txt", entries)
            hyp = words(" ".join(tool.apply(entries, ctm, names, extra)))
            results[call][row] = wer_counts(ref, hyp)
        lower = words(" ".join(w for _, w in read_ctm(ctm)))
        results[call]["floor"] = wer_counts(ref, lower, ignore_case=True)
        print(f"  {call}: done", file=sys.stderr)
    return results


def percent(edits, words):
    return 100.0 * edits / words if words else 0.0


def print_tables(results):
    calls = sorted(results)
    print(f"{'what is applied':42} {'WER %':>7} {'edits':>7} {'words':>7}")
    for row, label in ROWS:
        edits = sum(results[c][row][0] for c in calls)
        words = sum(results[c][row][1] for c in calls)
        print(f"{label:42} {percent(edits, words):7.2f} {edits:7d} {words:7d}")
    print()
    print("per call, WER % (columns as the rows above):")
    print(f"{'call':9} {'words':>6} " + " ".join(f"{row:>8}" for row, _ in ROWS))
    for c in calls:
        cells = " ".join(f"{percent(*results[c][row]):8.2f}" for row, _ in ROWS)
        print(f"{c:9} {results[c]['nothing'][1]:6d} {cells}")
    print()
    for row in ("learned", "names", "safe", "dict"):
        worse = [c for c in calls if results[c]["nothing"][0] < results[c][row][0]]
        print(f"calls where applying no list beats '{row}': {', '.join(worse) or 'none'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--data", type=Path, default=DEFAULT_DATA,
                        help="folder with ctm/ID.ctm and corrected/ID.txt")
    parser.add_argument("--cli", metavar="PATH",
                        help="velkaro-cli to apply the lists (default: the Python prototype)")
    parser.add_argument("--cli-learn", action="store_true",
                        help="with --cli, let velkaro-cli learn the lists too")
    parser.add_argument("--risk", choices=sorted(RISK_RULES), default="dictionary+lower",
                        help="which entries the 'risky skipped' rows leave out")
    parser.add_argument("--hunspell", action="store_true",
                        help="ordinary words are those hunspell en_US accepts, not the word list's")
    parser.add_argument("--word-list", type=Path, default=WORD_LIST,
                        help="plain word list for ordinary words and dictionary names")
    parser.add_argument("--split-hyphens", action="store_true",
                        help="score 'long-term' as two words")
    parser.add_argument("--drop-tags", action="store_true",
                        help="score no word for tags such as <inaudible> and <unk>")
    parser.add_argument("--lists-dir", help="write every list made here, CALL.ROW.txt")
    parser.add_argument("--self-check", action="store_true", help="check the WER function only")
    args = parser.parse_args()

    self_check()
    if args.self_check:
        return
    settings = Settings(args.risk, args.hunspell, args.split_hyphens, args.drop_tags)
    tool = VelkaroCli(args.cli, args.cli_learn, args.word_list) if args.cli else PrototypeTool()
    print(f"data: {args.data}\nlearn and apply: {tool.name}\n"
          f"risk rule: {args.risk}, ordinary words from "
          f"{'hunspell en_US' if args.hunspell else args.word_list}\n"
          f"scoring: hyphenated words {'split' if args.split_hyphens else 'whole'}, "
          f"tags {'dropped' if args.drop_tags else 'scored as words'}\n")
    if args.lists_dir:
        os.makedirs(args.lists_dir, exist_ok=True)
    dictionary = read_word_list(args.word_list)
    print_tables(measure(args.data, tool, dictionary, settings, args.lists_dir))


if __name__ == "__main__":
    main()
