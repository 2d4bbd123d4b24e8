#include "WordComparison.h"

#include <QCollator>
#include <QLocale>

namespace {

QCollator makeCollator()
{
    QLocale locale = QLocale::system();
    // Qt's "C" collator compares code points case-insensitively but makes
    // case-sensitive sort keys, so keys and comparisons would disagree. A
    // user without a language setting gets ICU's neutral root order instead.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

} // namespace

namespace WordComparison {

const QCollator &collator()
{
    static const QCollator instance = makeCollator();
    return instance;
}

QCollatorSortKey sortKey(const QString &s)
{
    return collator().sortKey(s);
}

QCollatorSortKey sortKey(QStringView s)
{
    return collator().sortKey(s.toString());
}

int compare(QStringView a, QStringView b)
{
    return sortKey(a).compare(sortKey(b));
}

} // namespace WordComparison
