#pragma once

#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

class QCollator;

// The one comparison behind every ordering, duplicate test and look-up of a
// sorted word list: the user's locale's collation with case ignored and
// everything else significant, so Utrecht == UTRECHT but e != é.
//
// Lists compare sort keys rather than calling the collator for each pair: a
// key is made once per entry and then compared with memcmp, which is what
// makes a million look-ups affordable. ICU guarantees that comparing keys
// gives the same answer as comparing the strings.
namespace WordComparison {

const QCollator &collator();

QCollatorSortKey sortKey(const QString &s);
QCollatorSortKey sortKey(QStringView s);

int compare(QStringView a, QStringView b);

} // namespace WordComparison
