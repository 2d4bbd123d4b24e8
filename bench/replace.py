#!/usr/bin/env python3
"""The replacement as the short Python script a user would write.

    replace.py WORDFILE TRANSCRIPT OUTFILE [--windows]

Every line whose fifth field equals a capital word when case is ignored
(casefold) gets the list's spelling (the first one in the file) and is
rebuilt as its fields joined by the separator of the first line (a tab when
that line holds one, else a space); other lines are copied as they are.
--windows writes a byte-order mark and CR LF line ends, as Velkaro saves a
transcript. It splits at whitespace and knows no quoted fields, which is
all the benchmark's transcripts need.
"""

import sys


def main():
    word_file, transcript, output = sys.argv[1:4]
    windows = "--windows" in sys.argv[4:]
    words = {}
    with open(word_file, encoding="utf-8-sig") as f:
        for line in f:
            word = line.rstrip("\r\n")
            if word:
                words.setdefault(word.casefold(), word)
    with open(transcript, encoding="utf-8-sig") as f, \
            open(output, "w", encoding="utf-8", newline="\r\n" if windows else "\n") as out:
        if windows:
            out.write("\ufeff")
        separator = None
        for line in f:
            if separator is None:
                separator = "\t" if "\t" in line else " "
            fields = line.split()
            spelling = words.get(fields[4].casefold())
            if spelling is None:
                out.write(line)
            else:
                fields[4] = spelling
                out.write(separator.join(fields) + "\n")


if __name__ == "__main__":
    main()
