#pragma once

#include "BulkMemory.h"
#include "TextLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

// A transcript whose words are running text: the segments of a NIST STM file,
// the cues of an SRT or WebVTT subtitle file. Only the words of the text are
// ours to change. Everything else goes back out byte for byte: times, cue
// numbers and identifiers, the file, channel and speaker fields and the label
// of an STM line, ";;" comments, the WebVTT header and its NOTE, STYLE and
// REGION blocks, tags such as <i> or <v Anna>, entities such as &amp;, and
// also the byte-order mark (or its absence) and each line's own line break.
//
//   1                                 cue number: kept
//   00:00:01,000 --> 00:00:02,500     timing: kept
//   <i>welcome to utrecht</i>         words: welcome, to, utrecht
//
// Words are found with Unicode's word boundaries (QTextBoundaryFinder), so
// "it's" is one word and "jean-luc" two. The text is read as every text file
// is (strict UTF-8, the same limits and messages).
class TextTranscript
{
public:
    enum class Kind { Stm, Srt, WebVtt };

    static TextTranscript read(const QString &fileName, Kind kind);
    // The same from a file's bytes as TextFile::readBytes gives them.
    static TextTranscript fromBytes(std::shared_ptr<BulkMemory::Block> bytes, Kind kind);

    Kind kind() const { return m_kind; }
    qsizetype lineCount() const { return m_lines.count(); }
    // Line i without its line break, as UTF-8: as read, or as rewritten.
    QByteArrayView line(qsizetype i) const;
    // Line i as it was read.
    QByteArrayView lineAsRead(qsizetype i) const { return m_lines.utf8At(i); }
    // The line's break as read: CR LF, LF, CR, or nothing for a last line
    // without one.
    QByteArrayView lineBreak(qsizetype i) const { return m_breaks[size_t(i)]; }
    bool hasByteOrderMark() const { return m_byteOrderMark; }

    // Every word of the text, in order.
    qsizetype wordCount() const { return qsizetype(m_words.size()); }
    QStringView word(qsizetype k) const;
    // The line word k stands in.
    qsizetype lineOf(qsizetype k) const { return m_words[size_t(k)].line; }

    // Lets `spellLine` give, for the words of each line in turn, their new
    // spellings (a null QString leaves a word as it is), and returns how
    // many words it gave one. The words of a line are all looked at before
    // the line is rebuilt, once, so that runs of words can be matched.
    using LineSpeller = std::function<void(qsizetype line, const QList<QStringView> &words, QStringList &spellings)>;
    qsizetype replaceWords(const LineSpeller &spellLine);

    // The whole file as it now stands: byte-order mark and line breaks as
    // read.
    QByteArray bytes() const;
    // Through AtomicFile; a failing write raises "Stream write error".
    void save(const QString &fileName) const;

private:
    // A word: its line, and where it stands in the line's decoded text.
    struct Word
    {
        qsizetype line;
        qsizetype start;
        qsizetype length;
    };
    void findWords();
    void findWordsIn(qsizetype line, QStringView text, qsizetype from, qsizetype to);

    Kind m_kind = Kind::Srt;
    bool m_byteOrderMark = false;
    TextLines m_lines;
    std::vector<QByteArrayView> m_breaks;
    // Where each line's text starts, in bytes, or -1 for a line without.
    std::vector<qsizetype> m_textStarts;
    // The decoded text of each line that holds words (empty for the others),
    // which the words point into.
    std::vector<QString> m_text;
    std::vector<Word> m_words;
    // A rewritten line's new bytes; null while the line is as read.
    std::vector<QByteArray> m_rewritten;
};
