#pragma once

#include "Changes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

// A line that a job changed: its number (from 0) and its text before.
struct ChangedLine
{
    qsizetype line;
    QByteArray before;
};

// The lines these changes left different from what they were, in line
// order, each once (a line of a text may hold several words written, or
// words written as they stood); `now(i)` is line i as it stands.
std::vector<ChangedLine> changedLines(const Changes &changes, const std::function<QByteArrayView(qsizetype)> &now);

// The changes as `diff -u` prints them between the text before and after:
// "--- a/NAME" and "+++ b/NAME" (quoted as GNU diff quotes a file's name),
// then hunks "@@ -l,n +l,n @@" with three lines of context, two changes
// sharing a hunk when at most six unchanged lines lie between them, and the
// lines of a run of changes first as they were ("-"), then as they are
// ("+"). Nothing when nothing changed.
//
// `changed` is in line order and holds the lines that differ, the last
// line also when only its line break came or went; `now(i)` is line i as it
// stands. Each line is printed with LF; where the last line has no line
// break before (`lastEndedBefore`) or after (`lastEndsNow`), "\ No newline
// at end of file" follows it there.
QByteArray unifiedDiff(const QString &name, qsizetype lineCount, const std::function<QByteArrayView(qsizetype)> &now,
                       const std::vector<ChangedLine> &changed, bool lastEndedBefore, bool lastEndsNow);
