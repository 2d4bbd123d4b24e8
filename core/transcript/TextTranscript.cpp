#include "TextTranscript.h"

#include "AtomicFile.h"
#include "TextFile.h"

#include <QTextBoundaryFinder>

namespace {

// Empty, or nothing but blanks. A line holding a NUL is not blank.
bool isBlank(QByteArrayView line)
{
    for (char c : line) {
        if (uchar(c) == 0 || uchar(c) > 0x20)
            return false;
    }
    return true;
}

bool isTiming(QByteArrayView line)
{
    return line.contains("-->");
}

qsizetype skipBlanks(QByteArrayView line, qsizetype p)
{
    while (p < line.size() && uchar(line[p]) <= 0x20 && line[p] != 0)
        ++p;
    return p;
}

qsizetype skipField(QByteArrayView line, qsizetype p)
{
    while (p < line.size() && uchar(line[p]) > 0x20)
        ++p;
    return p;
}

constexpr qsizetype noText = -1;

// Where the text of an STM line starts (a byte offset), or noText. The
// line is "F C S BT ET [<LABEL>] text"; comments and blank lines, and a
// segment marked to be left out of scoring, have none.
//   2345 A 2345-a 0.10 2.03 <O,F,00> uh huh yes   ->  "uh huh yes"
qsizetype stmTextStart(QByteArrayView line)
{
    if (line.startsWith(";;") || isBlank(line))
        return noText;
    qsizetype p = 0;
    for (int field = 0; field < 5; ++field) {
        p = skipBlanks(line, p);
        if (p == line.size())
            return noText;
        p = skipField(line, p);
    }
    p = skipBlanks(line, p);
    const qsizetype labelEnd = skipField(line, p);
    if (p < labelEnd && line[p] == '<' && line[labelEnd - 1] == '>')
        p = skipBlanks(line, labelEnd);
    const QByteArrayView text = line.sliced(p);
    if (p == line.size() || text.trimmed() == "IGNORE_TIME_SEGMENT_IN_SCORING")
        return noText;
    return p;
}

// Which lines of a subtitle file are cue text: everything but blank lines,
// timing lines ("00:00:01,000 --> 00:00:02,000") and the line just before a
// timing line (the cue's number or identifier). WebVTT also keeps its
// header (up to the first blank line) and its NOTE, STYLE and REGION blocks,
// and any block that is not a cue, out of the text; SRT has none of these,
// and text after a stray blank line inside a cue stays text.
std::vector<qsizetype> subtitleTextStarts(const TextLines &lines, bool webVtt)
{
    enum class Block { Header, Between, Cue, Other };
    std::vector<qsizetype> starts(size_t(lines.count()), noText);
    Block block = webVtt ? Block::Header : Block::Between;
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const QByteArrayView line = lines.utf8At(i);
        if (isBlank(line)) {
            block = Block::Between;
            continue;
        }
        const bool beforeTiming = i + 1 < lines.count() && isTiming(lines.utf8At(i + 1));
        if (isTiming(line)) {
            block = Block::Cue;
            continue;
        }
        if (beforeTiming)
            continue;
        if (!webVtt) {
            starts[size_t(i)] = 0;
            continue;
        }
        if (block == Block::Between) {
            block = Block::Other; // NOTE, STYLE, REGION, or a block we do not know
            continue;
        }
        if (block == Block::Cue)
            starts[size_t(i)] = 0;
    }
    return starts;
}

} // namespace

TextTranscript TextTranscript::read(const QString &fileName, Kind kind)
{
    return fromBytes(TextFile::readBytes(fileName), kind);
}

TextTranscript TextTranscript::fromBytes(std::shared_ptr<BulkMemory::Block> bytes, Kind kind)
{
    TextTranscript transcript;
    transcript.m_kind = kind;
    QByteArrayView text(bytes->data(), qsizetype(bytes->size()));
    transcript.m_byteOrderMark = text.startsWith("\xEF\xBB\xBF");
    if (transcript.m_byteOrderMark)
        text = text.sliced(3);
    transcript.m_lines = TextLines::cut(std::move(bytes), text);

    // The lines are views into `text`, in order: what lies between the end
    // of one and the start of the next is its line break.
    const qsizetype count = transcript.m_lines.count();
    transcript.m_breaks.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView line = transcript.m_lines.utf8At(i);
        const char *end = line.data() + line.size();
        const char *next = i + 1 < count ? transcript.m_lines.utf8At(i + 1).data() : text.data() + text.size();
        transcript.m_breaks.emplace_back(end, next - end);
    }
    transcript.m_rewritten.resize(size_t(count));
    transcript.findWords();
    return transcript;
}

void TextTranscript::findWords()
{
    std::vector<qsizetype> &starts = m_textStarts;
    if (m_kind == Kind::Stm) {
        starts.resize(size_t(lineCount()));
        for (qsizetype i = 0; i < lineCount(); ++i)
            starts[size_t(i)] = stmTextStart(m_lines.utf8At(i));
    } else {
        starts = subtitleTextStarts(m_lines, m_kind == Kind::WebVtt);
    }

    m_text.assign(size_t(lineCount()), QString());
    for (qsizetype i = 0; i < lineCount(); ++i) {
        if (starts[size_t(i)] == noText)
            continue;
        m_text[size_t(i)] = decodeUtf8(m_lines.utf8At(i).sliced(starts[size_t(i)]));
        const QString &text = m_text[size_t(i)];
        // Markup is not text: tags (<i>, </i>, <v Anna>, <00:01.000>) in
        // every kind, entities (&amp;, &#39;) in WebVTT, override codes
        // ({\an8}) in SRT. The words are looked for between them.
        qsizetype plain = 0;
        qsizetype p = 0;
        while (p < text.size()) {
            qsizetype markupEnd = -1;
            const QChar c = text.at(p);
            if (c == u'<') {
                const qsizetype close = text.indexOf(u'>', p + 1);
                if (close > p)
                    markupEnd = close + 1;
            } else if (c == u'&' && m_kind == Kind::WebVtt) {
                qsizetype q = p + 1;
                while (q < text.size() && q - p <= 32
                       && (text.at(q) == u'#' || (text.at(q).unicode() < 0x80 && text.at(q).isLetterOrNumber())))
                    ++q;
                if (q > p + 1 && q < text.size() && text.at(q) == u';')
                    markupEnd = q + 1;
            } else if (c == u'{' && m_kind == Kind::Srt && p + 1 < text.size() && text.at(p + 1) == u'\\') {
                const qsizetype close = text.indexOf(u'}', p + 2);
                if (close > p)
                    markupEnd = close + 1;
            }
            if (markupEnd < 0) {
                ++p;
                continue;
            }
            findWordsIn(i, text, plain, p);
            p = plain = markupEnd;
        }
        findWordsIn(i, text, plain, text.size());
    }
}

void TextTranscript::findWordsIn(qsizetype line, QStringView text, qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.constData() + from, to - from);
    qsizetype start = -1;
    for (qsizetype p = finder.position(); p >= 0; p = finder.toNextBoundary()) {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        if (start >= 0 && reasons.testFlag(QTextBoundaryFinder::EndOfItem)) {
            m_words.push_back({line, from + start, p - start});
            start = -1;
        }
        if (reasons.testFlag(QTextBoundaryFinder::StartOfItem))
            start = p;
    }
}

QByteArrayView TextTranscript::line(qsizetype i) const
{
    const QByteArray &rewritten = m_rewritten[size_t(i)];
    return rewritten.isNull() ? m_lines.utf8At(i) : QByteArrayView(rewritten);
}

QStringView TextTranscript::word(qsizetype k) const
{
    const Word &w = m_words[size_t(k)];
    return QStringView(m_text[size_t(w.line)]).sliced(w.start, w.length);
}

qsizetype TextTranscript::replaceWords(const LineSpeller &spellLine)
{
    qsizetype replaced = 0;
    // The words of one line at a time: first every word's new spelling, then
    // the line rebuilt once, and the positions of its words moved with it.
    QList<QStringView> words;
    QStringList spellings;
    for (size_t first = 0; first < m_words.size();) {
        const qsizetype line = m_words[first].line;
        size_t end = first;
        while (end < m_words.size() && m_words[end].line == line)
            ++end;

        words.clear();
        for (size_t k = first; k < end; ++k)
            words.append(word(qsizetype(k)));
        spellings = QStringList(words.size(), QString());
        spellLine(line, words, spellings);
        bool changes = false;
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (spellings.at(k).isNull())
                continue;
            ++replaced;
            changes = changes || spellings.at(k) != words.at(k);
        }
        if (changes) {
            const QString &text = m_text[size_t(line)];
            QString rebuilt;
            rebuilt.reserve(text.size() + 16);
            qsizetype copied = 0;
            for (size_t k = first; k < end; ++k) {
                Word &w = m_words[k];
                const qsizetype oldStart = w.start;
                const qsizetype oldLength = w.length;
                rebuilt += QStringView(text).sliced(copied, oldStart - copied);
                w.start = rebuilt.size();
                if (spellings.at(qsizetype(k - first)).isNull()) {
                    rebuilt += QStringView(text).sliced(oldStart, oldLength);
                } else {
                    rebuilt += spellings.at(qsizetype(k - first));
                    w.length = spellings.at(qsizetype(k - first)).size();
                }
                copied = oldStart + oldLength;
            }
            rebuilt += QStringView(text).sliced(copied);
            // The bytes before the text (the fields of an STM line) stay.
            QByteArray bytes = m_lines.utf8At(line).first(m_textStarts[size_t(line)]).toByteArray();
            bytes += rebuilt.toUtf8();
            m_rewritten[size_t(line)] = std::move(bytes);
            m_text[size_t(line)] = std::move(rebuilt);
        }
        first = end;
    }
    return replaced;
}

QByteArray TextTranscript::bytes() const
{
    QByteArray out;
    qsizetype size = m_byteOrderMark ? 3 : 0;
    for (qsizetype i = 0; i < lineCount(); ++i)
        size += line(i).size() + lineBreak(i).size();
    out.reserve(size);
    if (m_byteOrderMark)
        out += "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < lineCount(); ++i) {
        out += line(i);
        out += lineBreak(i);
    }
    return out;
}

void TextTranscript::save(const QString &fileName) const
{
    AtomicFile file(fileName, AtomicFile::WriteFailure::StreamWriteError);
    file.write(bytes());
    file.commit();
}
