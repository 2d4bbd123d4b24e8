#pragma once

#include <QString>
#include <QStringView>

class QCollator;
class QLocale;

// The one comparison behind every ordering, duplicate test and look-up of a
// sorted word list: the user's locale's collation with case ignored and
// everything else significant, so Utrecht == UTRECHT but e != é.
//
// Every decision is the collator's: its own compare(), or for two words of
// ASCII letters and digits in a language whose collation puts them in their
// lower-case byte order, the bytes themselves. Lists find their way with
// prefixKey(), a cheap guess at the order, and then confirm each answer
// with compare(): see SortedWordList.
namespace WordComparison {

// The collator of the comparison for `locale`; collator() is the one for
// the user's locale, made once a thread.
QCollator collatorFor(const QLocale &locale);
const QCollator &collator();

int compare(QStringView a, QStringView b);

// Whether `locale`'s collation, case ignored, orders words made only of
// ASCII letters and digits as their lower-case bytes, so that compare()
// may settle such a pair without the collator.
bool plainWordsInByteOrder(const QLocale &locale);

// The first eight characters of `s` folded to lower-case ASCII without
// accents ("Café" -> "cafe"), packed so that comparing two keys as numbers
// compares the folded prefixes byte by byte; a shorter prefix comes first.
// It mostly orders words as the collation does, but it is only a guess.
quint64 prefixKey(QStringView s);

} // namespace WordComparison
