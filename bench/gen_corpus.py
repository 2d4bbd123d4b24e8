#!/usr/bin/env python3
"""Writes a reproducible synthetic corpus for the benchmark.

    gen_corpus.py --seed 1 --lines 1000000 --transcript t.ctm --words list.txt

The transcript is a CTM file (`file channel begin duration word confidence`,
about 40 bytes a line, LF line ends) whose words follow a Zipf law over a
vocabulary of 60,000 lower-case words, a few of them with accented letters.
The capital-word list holds 100,000 capitalised entries in random order; a
few thousand of them are capitalised spellings of transcript words, the rest
occur nowhere. The same seed always gives the same files, and the vocabulary
and the list do not depend on the number of lines, so transcripts of several
sizes share one list. --small-list N writes only the N entries that occur in
the vocabulary, for the correctness check.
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--lines", type=int, required=True)
    parser.add_argument("--transcript", required=True)
    parser.add_argument("--words", required=True)
    parser.add_argument("--small-list", type=int, default=0, metavar="N")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    taken = set()
    vocabulary = distinct_words(rng, VOCABULARY_SIZE, taken,
                                [(2_000, 1), (30_000, 2), (VOCABULARY_SIZE, 3)])

    # The list: capitalised spellings of transcript words (not the very
    # commonest, which are function words) and of words that never occur.
    hits = rng.sample(range(30, VOCABULARY_SIZE), LIST_HITS)
    entries = [capitalised(rng, vocabulary[r]) for r in hits]
    if args.small_list:
        entries = entries[:args.small_list]
    else:
        others = distinct_words(rng, LIST_SIZE - LIST_HITS, taken, [(50_000, 2), (LIST_SIZE, 3)])
        entries += [capitalised(rng, w) for w in others]
        rng.shuffle(entries)
    with open(args.words, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(entries) + "\n")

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
