#!/usr/bin/env python3
"""Writes a reproducible synthetic corpus for the benchmark.

    gen_corpus.py --seed 1 --lines 1000000 --transcript t.ctm --words list.txt
    gen_corpus.py --shape short --seed 1 --lines 1000000 --transcript t.ctm --words list.txt

The transcript is a CTM file (`file channel begin duration word confidence`,
about 40 bytes a line, LF line ends) whose words follow a Zipf law over a
vocabulary of 60,000 lower-case words, a few of them with accented letters.
The capital-word list holds 100,000 capitalised entries in random order; a
few thousand of them are capitalised spellings of transcript words, the rest
occur nowhere. The same seed always gives the same files, and the vocabulary
and the list do not depend on the number of lines, so transcripts of several
sizes share one list. --small-list N writes only the N entries that occur in
the vocabulary, for the correctness check.

--shape short writes a second, independent shape that is harder on the
per-line work: lines of about 25 bytes (short names and times, short words
from a vocabulary of 20,000), 30 % of the transcript's words are list
entries (4,000 of the list's 100,000 entries occur), and a tenth of those
entries, by number and by occurrences, begin with an accented capital
(`Élan`), which only a Unicode-aware case comparison matches. The default
shape (`standard`) is unchanged: the same seed still gives the same bytes.
"""

import argparse
import itertools
import random

VOCABULARY_SIZE = 60_000
LIST_SIZE = 100_000
LIST_HITS = 3_000          # list entries that are transcript words
WORDS_PER_RECORDING = 20_000

ONSETS = ["", "b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t",
          "v", "w", "z", "br", "dr", "gr", "kl", "kr", "pr", "sch", "sl", "sp",
          "st", "str", "tr", "vl", "zw"]
NUCLEI = ["a", "e", "i", "o", "u", "aa", "ee", "oo", "ie", "oe", "ui", "ei",
          "ij", "ou", "eu"]
ACCENTED = ["é", "ë", "ï", "è", "ö"]
CODAS = ["", "", "", "n", "r", "s", "t", "k", "l", "m", "nd", "rt", "st",
         "ng", "ft", "cht"]


def make_word(rng, syllables):
    parts = []
    for _ in range(syllables):
        nucleus = rng.choice(NUCLEI)
        if rng.random() < 0.015:
            nucleus = rng.choice(ACCENTED)
        parts.append(rng.choice(ONSETS) + nucleus + rng.choice(CODAS))
    return "".join(parts)


def distinct_words(rng, count, taken, syllable_counts):
    """`count` new lower-case words not in `taken` (which they are added to);
    `syllable_counts` gives (how many, syllables) in order, so that the
    frequent ranks get the short words."""
    words = []
    for how_many, syllables in syllable_counts:
        goal = min(count, len(words) + how_many)
        while len(words) < goal:
            w = make_word(rng, syllables)
            if w not in taken:
                taken.add(w)
                words.append(w)
    return words


def capitalised(rng, word):
    r = rng.random()
    if r < 0.05 and len(word) <= 5:
        return word.upper()                      # NATO, VVD
    if r < 0.08 and len(word) > 4:
        cut = rng.randrange(2, len(word) - 1)   # McDonald-like
        return word[0].upper() + word[1:cut] + word[cut].upper() + word[cut + 1:]
    return word[0].upper() + word[1:]


def write_list(args, rng, entries, taken, lengths):
    """Writes the list: the entries that occur, then (unless --small-list)
    capitalised words that never occur up to LIST_SIZE, shuffled."""
    if args.small_list:
        entries = entries[:args.small_list]
    else:
        extra = distinct_words(rng, LIST_SIZE - len(entries), taken, lengths)
        entries += [capitalised(rng, w) for w in extra]
        rng.shuffle(entries)
    with open(args.words, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(entries) + "\n")


SHORT_VOCABULARY_SIZE = 20_000
SHORT_LIST_HITS = 4_000
SHORT_HIT_SHARE = 0.30     # of the transcript's words
SHORT_WORDS_PER_RECORDING = 1_000
ACCENTED_INITIALS = ["é", "è", "ë", "ö", "ü", "ï", "â", "ç"]


def short_shape(args):
    rng = random.Random(args.seed)
    taken = set()
    vocabulary = distinct_words(rng, SHORT_VOCABULARY_SIZE, taken,
                                [(5_000, 1), (SHORT_VOCABULARY_SIZE, 2)])
    # The list words that occur are plain ASCII but for every tenth, which
    # begins with an accented letter. They keep the vocabulary's order, so
    # under the Zipf law below the accented ones (ranks 4, 14, 24, ...) are
    # also about a tenth (9.6 %) of the occurrences.
    hits = [w for w in vocabulary[30:] if w.isascii()][:SHORT_LIST_HITS]
    chosen = set(hits)
    others = [w for w in vocabulary if w not in chosen]
    for i in range(3, len(hits), 10):
        while True:
            w = rng.choice(ACCENTED_INITIALS) + hits[i][1:]
            if w not in taken:
                break
            w = rng.choice(ACCENTED_INITIALS) + make_word(rng, 1)
            if w not in taken:
                break
        taken.add(w)
        hits[i] = w
    write_list(args, rng, [capitalised(rng, w) for w in hits], taken, [(40_000, 2), (LIST_SIZE, 3)])

    # Each word is a list word with SHORT_HIT_SHARE's chance, else one of
    # the others; Zipf with exponent 1 within each group.
    trng = random.Random(args.seed * 7919 + 2)
    hit_weights = list(itertools.accumulate(1.0 / (r + 1) for r in range(len(hits))))
    other_weights = list(itertools.accumulate(1.0 / (r + 1) for r in range(len(others))))
    with open(args.transcript, "w", encoding="utf-8", newline="\n") as f:
        done = 0
        while done < args.lines:
            count = min(10_000, args.lines - done)
            from_hits = sum(1 for _ in range(count) if trng.random() < SHORT_HIT_SHARE)
            words = (trng.choices(hits, cum_weights=hit_weights, k=from_hits)
                     + trng.choices(others, cum_weights=other_weights, k=count - from_hits))
            trng.shuffle(words)
            out = []
            for w in words:
                n = done + len(out)
                recording, i = divmod(n, SHORT_WORDS_PER_RECORDING)
                out.append("s%d 1 %.1f %.1f %s %.1f\n"
                           % (recording, i * 0.31 + trng.random() * 0.05, 0.1 + trng.random() * 0.5, w,
                              0.5 + trng.random() * 0.5))
            f.write("".join(out))
            done += count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shape", choices=["standard", "short"], default="standard")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--lines", type=int, required=True)
    parser.add_argument("--transcript", required=True)
    parser.add_argument("--words", required=True)
    parser.add_argument("--small-list", type=int, default=0, metavar="N")
    args = parser.parse_args()
    if args.shape == "short":
        short_shape(args)
        return

    rng = random.Random(args.seed)
    taken = set()
    vocabulary = distinct_words(rng, VOCABULARY_SIZE, taken,
                                [(2_000, 1), (30_000, 2), (VOCABULARY_SIZE, 3)])

    # The list: capitalised spellings of transcript words (not the very
    # commonest, which are function words) and of words that never occur.
    hits = rng.sample(range(30, VOCABULARY_SIZE), LIST_HITS)
    write_list(args, rng, [capitalised(rng, vocabulary[r]) for r in hits], taken, [(50_000, 2), (LIST_SIZE, 3)])

    # Zipf with exponent 1 over the ranks; its own generator so that the
    # transcript does not depend on the list's options.
    trng = random.Random(args.seed * 7919 + 1)
    cumulative = list(itertools.accumulate(1.0 / (r + 1) for r in range(VOCABULARY_SIZE)))
    with open(args.transcript, "w", encoding="utf-8", newline="\n") as f:
        done = 0
        while done < args.lines:
            count = min(10_000, args.lines - done)
            words = trng.choices(vocabulary, cum_weights=cumulative, k=count)
            out = []
            for w in words:
                n = done + len(out)
                recording, i = divmod(n, WORDS_PER_RECORDING)
                begin = i * 0.31 + trng.random() * 0.05
                out.append("bn_nos_%05d 1 %.2f %.2f %s %.2f\n"
                           % (recording, begin, 0.12 + trng.random() * 0.5, w,
                              0.5 + trng.random() * 0.5))
            f.write("".join(out))
            done += count


if __name__ == "__main__":
    main()
