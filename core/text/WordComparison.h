#pragma once

#include <QString>
#include <QStringView>

class QCollator;

// The one comparison behind every ordering, duplicate test and look-up of a
// sorted word list: the user's locale's collation with case ignored and
// everything else significant, so Utrecht == UTRECHT but e != é.
//
// Every decision is the collator's: its own compare(), or for two words of
// ASCII letters and digits in English, whose collation is their lower-case
// byte order, the bytes themselves. Lists find their way with
// prefixKey(), a cheap guess at the order, and then confirm each answer
// with compare(): see SortedWordList.
namespace WordComparison {

const QCollator &collator();

int compare(QStringView a, QStringView b);

// The first eight characters of `s` folded to lower-case ASCII without
// accents ("Café" -> "cafe"), packed so that comparing two keys as numbers
// compares the folded prefixes byte by byte; a shorter prefix comes first.
// It mostly orders words as the collation does, but it is only a guess.
quint64 prefixKey(QStringView s);

} // namespace WordComparison
