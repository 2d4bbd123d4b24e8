#include "CtmTranscript.h"

#include <algorithm>

CtmTranscript CtmTranscript::read(const QString &fileName, Rules rules)
{
    CtmTranscript transcript;
    transcript.m_rules = rules;
    transcript.m_line = CtmLine(rules == Rules::Nist ? 5 : 6);
    transcript.m_lines = TextFile::read(fileName);
    transcript.m_lineWords.assign(size_t(transcript.lineCount()), unknown);
    return transcript;
}

QChar CtmTranscript::separator() const
{
    qsizetype first = 0;
    while (first + 1 < lineCount() && !holdsWord(first))
        ++first;
    return m_lines.at(first).contains(u'\t') ? QChar(u'\t') : QChar(u' ');
}

bool CtmTranscript::holdsWord(qsizetype i) const
{
    if (m_rules != Rules::Nist)
        return true;
    const QByteArrayView line = m_lines.utf8At(i);
    if (line.startsWith(";;"))
        return false;
    // Blank: nothing but the blanks that separate fields. A NUL is not one
    // of them (it ends the line for the splitting), so "\0" is still refused.
    for (char c : line) {
        if (uchar(c) == 0 || uchar(c) > 0x20)
            return true;
    }
    return false;
}

CtmTranscript::WordsFound CtmTranscript::findWords()
{
    WordsFound found;
    const qsizetype lineCount = this->lineCount();
    // A transcript of n words has far fewer distinct ones; growing the table
    // step by step would touch each size of it in turn.
    m_spellings.reserve(std::min<qsizetype>(lineCount / 16, 1 << 16));

    try {
        m_spellings.internInBatches(
            lineCount,
            [this](qsizetype i, QByteArray *decoded) -> std::optional<QByteArrayView> {
                if (!holdsWord(i))
                    return std::nullopt;
                return m_line.word(m_lines.utf8At(i), decoded);
            },
            [this, &found](qsizetype i, qint32 id) {
                m_lineWords[size_t(i)] = id == SpellingTable::noWord ? noWord : id;
                found.words += id == SpellingTable::noWord ? 0 : 1;
                found.lines = i + 1;
            });
    } catch (...) {
        // The lines before the short one keep their words.
        found.failure = std::current_exception();
    }
    return found;
}

qint32 CtmTranscript::wordOf(qsizetype i)
{
    qint32 &word = m_lineWords[size_t(i)];
    if (word == unknown) {
        QByteArray decoded;
        word = holdsWord(i) ? m_spellings.intern(m_line.word(m_lines.utf8At(i), &decoded)) : noWord;
    }
    return word;
}

QByteArray CtmTranscript::fileAndChannel(qsizetype i)
{
    return m_line.fileAndChannel(m_lines.utf8At(i));
}

bool CtmTranscript::sameFileAndChannel(qsizetype a, qsizetype b)
{
    return m_line.sameFileAndChannel(m_lines.utf8At(a), m_lines.utf8At(b));
}

void CtmTranscript::replaceWord(qsizetype i, qint32 spelling, QChar separator)
{
    m_rebuilt.clear();
    m_line.rewrite(m_lines.utf8At(i), char(separator.unicode()), m_spellings.utf8(spelling), m_rebuilt);
    m_lines.replaceUtf8(i, QByteArrayView(m_rebuilt.data(), qsizetype(m_rebuilt.size())));
    // Joined fields split back into themselves, so the word is known.
    m_lineWords[size_t(i)] = spelling;
}

void CtmTranscript::restoreLine(qsizetype i, QByteArrayView text, qint32 word)
{
    m_lines.restoreUtf8(i, text);
    m_lineWords[size_t(i)] = word;
}

void CtmTranscript::save(const QString &fileName, TextFile::Format format) const
{
    TextFile::write(fileName, m_lines, format);
}
