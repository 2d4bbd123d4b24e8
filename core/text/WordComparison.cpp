#include "WordComparison.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>

namespace {

QLocale collationLocale()
{
    QLocale locale = QLocale::system();
    // Qt's "C" collator compares code points rather than letters ("é" would
    // sort after "z"). A user without a language setting gets ICU's neutral
    // root order instead.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Base letters of U+00C0..U+017F (Latin-1 and Latin Extended-A), lower case;
// two letters for the ligatures and ß. Empty where there is no plain letter.
const char *const latinBase[] = {
    // U+00C0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};
// ASCII letters in lower case, digits as they are; blanks and punctuation
// all as one byte below the digits, since they sort before them.
constexpr auto asciiFold = [] {
    std::array<unsigned char, 128> table{};
    for (int c = 0; c < 128; ++c) {
        if (c >= 'A' && c <= 'Z')
            table[c] = (unsigned char)(c + 0x20);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            table[c] = (unsigned char)c;
        else
            table[c] = 0x20;
    }
    return table;
}();

static_assert(sizeof(latinBase) / sizeof(latinBase[0]) == 0x180 - 0xC0);

bool plainWordsInThisByteOrder()
{
    static const bool inByteOrder = WordComparison::plainWordsInByteOrder(collationLocale());
    return inByteOrder;
}

bool isLetterOrDigit(char16_t c)
{
    return char16_t((c | 0x20) - 'a') < 26 || char16_t(c - '0') < 10;
}

constexpr int undecided = 2;

// The collation's answer for two words made only of ASCII letters and
// digits, found from their bytes; `undecided` for any other pair. Most words
// of a transcript and a list are such words, and this spares them ICU's
// comparison, about 500 instructions a pair.
int comparePlainWords(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    int result = 0;
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (!isLetterOrDigit(x) || !isLetterOrDigit(y))
            return undecided;
        // Letters fold to lower case with one bit, which digits already have.
        if (result == 0 && (x | 0x20) != (y | 0x20))
            result = (x | 0x20) < (y | 0x20) ? -1 : 1;
    }
    const QStringView longer = a.size() > b.size() ? a : b;
    for (qsizetype i = common; i < longer.size(); ++i) {
        if (!isLetterOrDigit(longer[i].unicode()))
            return undecided;
    }
    if (result == 0 && a.size() != b.size())
        result = a.size() < b.size() ? -1 : 1;
    return result;
}

} // namespace

namespace WordComparison {

bool plainWordsInByteOrder(const QLocale &locale)
{
    // The languages whose collation is ICU's root order, untailored (their
    // tailoring rules are empty; French in Canada only compares accents
    // from the end, and plain words have none). Root puts words of ASCII
    // letters and digits, case ignored, in the order of their lower-case
    // bytes: digits before letters, a word before the longer ones it
    // begins. Other languages may tailor plain letters (Danish "aa", Czech
    // "ch", Lithuanian "y", Hungarian "cs"), so they keep the collator.
    switch (locale.language()) {
    case QLocale::English:
    case QLocale::Dutch:
    case QLocale::German:
    case QLocale::French:
    case QLocale::Italian:
    case QLocale::Portuguese:
        return true;
    default:
        return false;
    }
}

QCollator collatorFor(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

// One a thread: velkaro-cli's workers compare at once, and a QCollator
// sets itself up lazily on its first comparison.
const QCollator &collator()
{
    static thread_local const QCollator instance = collatorFor(collationLocale());
    return instance;
}

int compare(QStringView a, QStringView b)
{
    if (plainWordsInThisByteOrder()) {
        const int plain = comparePlainWords(a, b);
        if (plain != undecided)
            return plain;
    }
    return collator().compare(a, b);
}

quint64 prefixKey(QStringView s)
{
    quint64 key = 0;
    int bytes = 0;
    auto put = [&](unsigned char b) {
        if (bytes < 8) {
            key |= quint64(b) << (56 - 8 * bytes);
            ++bytes;
        }
    };
    for (qsizetype i = 0; i < s.size() && bytes < 8; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            put(asciiFold[c]);
        } else if (c >= 0xC0 && c < 0x180) {
            for (const char *p = latinBase[c - 0xC0]; *p; ++p)
                put(*p);
        } else if (c >= 0x300 && c < 0x370) {
            // combining accents only matter after the letters
        } else {
            put(0xFF);
        }
    }
    return key;
}

} // namespace WordComparison
