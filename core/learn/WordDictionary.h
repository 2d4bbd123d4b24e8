#pragma once

#include "TextLines.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// A plain word list of a language, one word a line, every inflected form
// written out, as Debian's word lists install it (wamerican:
// /usr/share/dict/american-english, reached through /usr/share/dict/words).
// It tells two things: which lower-case words are ordinary words of the
// language ("apple", "banks", "may", "i"), and which words it writes only
// with capitals: its names ("Utrecht", "Cisco", "Missouri").
//
// A plain list rather than a spelling checker's dictionary: hunspell's
// en_US also holds "cisco" (a fish), so it would take Cisco for an ordinary
// word, and its stems need its affix rules to be read at all.
class WordDictionary
{
public:
    // The file read as every text file is; raises its messages.
    static WordDictionary read(const QString &fileName);
    // The system's word list, when there is one.
    static QString systemFileName();

    // Whether the list holds `word`'s lower-case form as it is.
    bool isOrdinary(QStringView word) const;
    // The words the list writes only with capitals, in the list's order;
    // of several spellings of one word the first.
    QStringList names() const;

private:
    TextLines m_lines;
    // Views of the lines written without a capital. The list has some
    // 100,000 lines: views into its bytes cost a tenth of a string each.
    QSet<QByteArrayView> m_ordinary;
};
