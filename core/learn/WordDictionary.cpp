/*
 * Splits a word list by whether a line holds a capital. read() indexes the lines without one, and
 * names() later walks the same lines for those with one whose lower-case form is not in that
 * index. The index holds views into m_lines, so the lines are loaded before it is filled and must
 * stay unchanged while it is in use. Blank lines count for neither side.
 */
#include "WordDictionary.h"

#include "TextFile.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool hasCapital(QByteArrayView utf8)
{
    // ASCII words are tested byte by byte, sparing a QString for each; only the others are
    // decoded, so that a capital such as "É" is seen too.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return std::any_of(utf8.begin(), utf8.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const QString text = QString::fromUtf8(utf8);
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isUpper(); });
}

QByteArrayView trimmed(QByteArrayView line)
{
    return line.trimmed();
}

} // namespace

WordDictionary WordDictionary::read(const QString &fileName)
{
    WordDictionary dictionary;
    dictionary.m_lines = TextFile::read(fileName);
    dictionary.m_ordinary.reserve(dictionary.m_lines.count());
    for (qsizetype i = 0; i < dictionary.m_lines.count(); ++i) {
        const QByteArrayView word = trimmed(dictionary.m_lines.utf8At(i));
        if (!word.isEmpty() && !hasCapital(word))
            dictionary.m_ordinary.insert(word);
    }
    return dictionary;
}

QString WordDictionary::systemFileName()
{
    const QString words = QStringLiteral("/usr/share/dict/words");
    return QFileInfo(words).isFile() ? words : QString();
}

bool WordDictionary::isOrdinary(QStringView word) const
{
    const QByteArray lowerCase = word.toString().toLower().toUtf8();
    return m_ordinary.contains(QByteArrayView(lowerCase));
}

QStringList WordDictionary::names() const
{
    QStringList names;
    QSet<QString> named;
    for (qsizetype i = 0; i < m_lines.count(); ++i) {
        const QByteArrayView word = trimmed(m_lines.utf8At(i));
        if (word.isEmpty() || !hasCapital(word))
            continue;
        const QString spelling = QString::fromUtf8(word);
        const QString key = spelling.toLower();
        // With "Apple", "apple", "Utrecht" and "UTRECHT" listed, only "Utrecht" is returned:
        // "apple" is ordinary, and "UTRECHT" finds its key in `named`.
        if (!isOrdinary(key) && !named.contains(key)) {
            named.insert(key);
            names.append(spelling);
        }
    }
    return names;
}
