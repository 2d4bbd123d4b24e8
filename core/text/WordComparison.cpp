#include "WordComparison.h"

#include <QCollator>
#include <QLocale>

#include <array>

namespace {

QCollator makeCollator()
{
    QLocale locale = QLocale::system();
    // Qt's "C" collator compares code points rather than letters ("é" would
    // sort after "z"). A user without a language setting gets ICU's neutral
    // root order instead.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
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

} // namespace

namespace WordComparison {

// One a thread: velkaro-cli's workers compare at once, and a QCollator
// sets itself up lazily on its first comparison.
const QCollator &collator()
{
    static thread_local const QCollator instance = makeCollator();
    return instance;
}

int compare(QStringView a, QStringView b)
{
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
