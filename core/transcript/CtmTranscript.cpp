#include "CtmTranscript.h"

#include "VelkaroError.h"

#include <algorithm>

CtmTranscript CtmTranscript::read(const QString &fileName, Rules rules, qsizetype pieceSize)
{
    CtmTranscript transcript;
    transcript.m_rules = rules;
    transcript.m_line = CtmLine(rules == Rules::Nist ? 5 : 6);
    try {
        CtmReader reader(fileName, CtmReader::Keep::Everything);
        reader.setReadSize(pieceSize);
        BulkMemory::Vector<QByteArrayView> lines;
        // Some 40 bytes a line, and far fewer distinct words than lines:
        // growing the tables step by step would touch each size in turn.
        lines.reserve(size_t(reader.size() / 32 + 16));
        transcript.m_lineWords.reserve(lines.capacity());
        transcript.m_spellings.reserve(reader.expectedSpellings());
        // The words of each piece are found while its bytes are in cache.
        while (reader.readPiece(lines))
            transcript.findWords(lines);
        transcript.m_lines = TextLines::adopt(reader.bytes(), std::move(lines), reader.lastLineEnded());
    } catch (const std::bad_alloc &) {
        // A file within the limit can still be more than the process may
        // hold (a memory limit, a small machine).
        throw VelkaroError::notEnoughMemory(fileName);
    }
    return transcript;
}

QChar CtmTranscript::separator() const
{
    qsizetype first = 0;
    while (first + 1 < lineCount() && !holdsWord(m_lines.utf8At(first)))
        ++first;
    return m_lines.at(first).contains(u'\t') ? QChar(u'\t') : QChar(u' ');
}

bool CtmTranscript::holdsWord(QByteArrayView line) const
{
    if (m_rules != Rules::Nist)
        return true;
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

void CtmTranscript::findWords(const BulkMemory::Vector<QByteArrayView> &lines)
{
    const qsizetype first = qsizetype(m_lineWords.size());
    const qsizetype count = qsizetype(lines.size());
    m_lineWords.resize(size_t(count), unknown);
    // After a line short of fields the rest is only read: their words are
    // found when asked for (wordOf).
    if (m_found.failure)
        return;
    try {
        m_spellings.internInBatches(
            count - first,
            [this, &lines, first](qsizetype i, QByteArray *decoded) -> std::optional<QByteArrayView> {
                const QByteArrayView line = lines[size_t(first + i)];
                if (!holdsWord(line))
                    return std::nullopt;
                // The reader leaves every line 64 bytes to read.
                return m_line.word(line, decoded, true);
            },
            [this, first](qsizetype i, qint32 id) {
                m_lineWords[size_t(first + i)] = id == SpellingTable::noWord ? noWord : id;
                m_found.words += id == SpellingTable::noWord ? 0 : 1;
                m_found.lines = first + i + 1;
            });
    } catch (...) {
        // The lines before the short one keep their words.
        m_found.failure = std::current_exception();
    }
}

qint32 CtmTranscript::wordOf(qsizetype i)
{
    qint32 &word = m_lineWords[size_t(i)];
    if (word == unknown) {
        QByteArray decoded;
        word = holdsWord(m_lines.utf8At(i)) ? m_spellings.intern(m_line.word(m_lines.utf8At(i), &decoded)) : noWord;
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
