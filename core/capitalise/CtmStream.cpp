#include "CtmStream.h"

#include "AtomicFile.h"
#include "NameList.h"
#include "SortedWordList.h"
#include "TextLines.h"
#include "VelkaroError.h"

#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

std::optional<qsizetype> CtmStream::Words::entryOf(QStringView word) const
{
    // Asked once for each distinct word of a transcript, so encoded on the
    // stack: with a QByteArray a word, these look-ups took 34 M of the 107 M
    // instructions of taking in a 1,000,000-line stream; now some 20 M.
    QVarLengthArray<char, 256> utf8(word.size() * 3);
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const char *end = encoder.appendToBuffer(utf8.data(), word);
    const qint32 id = spellings.find(QByteArrayView(utf8.data(), end - utf8.data()));
    if (id < 0 || size_t(id) >= entries.size() || entries[size_t(id)] == notLookedUp)
        return std::nullopt;
    return entries[size_t(id)];
}

CtmStream::CtmStream(const SortedWordList &deHoofd, const NameList &names, const SentenceStarts *sentenceStarts)
    : m_capitaliser(deHoofd, Capitaliser::Lookup::WholeList, names)
{
    m_capitaliser.setSentenceStarts(sentenceStarts);
    m_keepTimes = sentenceStarts != nullptr;
}

CtmStream::~CtmStream() = default;

namespace {

bool sameBytes(QByteArrayView x, QByteArrayView y)
{
    if (x.size() != y.size())
        return false;
    // File and channel are mostly 8 to 16 bytes: two words of each,
    // overlapping, compared without a call.
    const qsizetype n = x.size();
    if (n >= 8 && n <= 16) {
        quint64 a[2];
        quint64 b[2];
        std::memcpy(&a[0], x.data(), 8);
        std::memcpy(&a[1], x.data() + n - 8, 8);
        std::memcpy(&b[0], y.data(), 8);
        std::memcpy(&b[1], y.data() + n - 8, 8);
        return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
    }
    return n == 0 || std::memcmp(x.data(), y.data(), size_t(n)) == 0;
}

} // namespace

bool CtmStream::sameRun(qsizetype a, qsizetype b)
{
    if (m_keepTimes) {
        const qint32 first = m_timing[size_t(a)].run;
        const qint32 second = m_timing[size_t(b)].run;
        if (first >= 0 && second >= 0) {
            // Asked of every word: one number compared, mostly.
            if (first == second)
                return true;
            const auto &x = m_runs[size_t(first)];
            const auto &y = m_runs[size_t(second)];
            return sameBytes(x.first, y.first) && sameBytes(x.second, y.second);
        }
    }
    return m_ctm.sameFileAndChannel(m_lines[size_t(a)], m_lines[size_t(b)]);
}

bool CtmStream::timesOf(qsizetype position, double *start, double *duration)
{
    if (m_keepTimes && m_timing[size_t(position)].run >= 0) {
        const Timing &t = m_timing[size_t(position)];
        *start = t.start;
        *duration = t.duration;
        return t.timed;
    }
    return m_ctm.times(m_lines[size_t(position)], start, duration);
}

template<typename Write>
void CtmStream::toWriter(Write &&write)
{
    if (m_writeFailure || !m_writer)
        return;
    try {
        write(*m_writer);
    } catch (...) {
        m_writeFailure = std::current_exception();
    }
}

void CtmStream::put(QByteArrayView head, QByteArrayView middle, QByteArrayView tail)
{
    toWriter([&](TextFile::LineWriter &writer) { writer.line(head, middle, tail); });
}

inline void CtmStream::keepTiming(size_t position, const CtmLine::Head &head)
{
    Timing &t = m_timing[position];
    t.start = head.start;
    t.duration = head.duration;
    t.timed = head.timed;
    if (!head.known) {
        t.run = -1;
        return;
    }
    // A line joins the run of the line before when it names the same file
    // and channel, so that one number tells a run. Mostly the bytes from the
    // file to the channel's end are those of the line before, blanks and
    // all: one comparison.
    const QByteArrayView span(head.file.data(), head.channel.data() + head.channel.size() - head.file.data());
    if (!sameBytes(span, m_runSpan)) {
        if (m_runs.empty() || !sameBytes(m_runs.back().first, head.file)
            || !sameBytes(m_runs.back().second, head.channel))
            m_runs.emplace_back(head.file, head.channel);
        m_runSpan = span;
    }
    t.run = qint32(m_runs.size() - 1);
}

void CtmStream::putLines(QByteArrayView lines)
{
    toWriter([&](TextFile::LineWriter &writer) { writer.lines(lines); });
}

void CtmStream::put(QByteArrayView line)
{
    toWriter([&](TextFile::LineWriter &writer) { writer.line(line); });
}

void CtmStream::writeLinesUpTo(qsizetype position)
{
    if (m_writeFailure || !m_writer)
        return;
    // Lines that lie one after the other in the input, each ended by the
    // break the output writes, go out as one block of their bytes: most
    // lines are not rewritten, and a copy each cost some 60 instructions a
    // line. A line is known to be so ended only when the next line starts
    // right after its break, so the piece's last line goes on its own.
    const QByteArrayView lineBreak = m_writer->lineBreak();
    const qsizetype held = count();
    auto endedByBreak = [&](qsizetype i) {
        const QByteArrayView line = m_lines[size_t(i)];
        const char *const end = line.data() + line.size();
        // (A break is "\n" or "\r\n".)
        return m_lines[size_t(i) + 1].data() == end + lineBreak.size() && end[0] == lineBreak[0]
            && (lineBreak.size() == 1 || end[1] == lineBreak[1]);
    };
    while (m_nextToWrite < position) {
        qsizetype end = m_nextToWrite;
        while (end < position && end + 1 < held && endedByBreak(end))
            ++end;
        if (end == m_nextToWrite) {
            put(m_lines[size_t(m_nextToWrite++)]);
            continue;
        }
        const char *const from = m_lines[size_t(m_nextToWrite)].data();
        putLines(QByteArrayView(from, m_lines[size_t(end)].data() - from));
        m_nextToWrite = end;
    }
}

void CtmStream::replace(qsizetype position, QByteArrayView spelling, const Match &)
{
    writeLinesUpTo(position);
    const QByteArrayView line = m_lines[size_t(position)];
    // Nearly every line already is in the form a rebuilt one takes: the
    // spelling goes straight in between its bytes.
    CtmLine::Spliced parts;
    if (m_ctm.splice(line, m_forms[size_t(position)], m_separator, spelling, &parts, true)) {
        put(parts.head, spelling, parts.tail);
    } else {
        m_rebuilt.clear();
        m_ctm.rebuild(line, m_separator, spelling, m_rebuilt);
        put(QByteArrayView(m_rebuilt.data(), qsizetype(m_rebuilt.size())));
    }
    m_nextToWrite = position + 1;
}

void CtmStream::openOutput(const QString &output, TextFile::Format format, qint64 inputSize)
{
    if (output.isEmpty())
        return;
    try {
        m_file = std::make_unique<AtomicFile>(output, AtomicFile::WriteFailure::StreamWriteError);
        // About the input's size: a small file costs no megabyte of memory.
        m_writer.emplace(*m_file, format,
                         inputSize < 0 ? -1 : qsizetype(std::min<qint64>(inputSize + inputSize / 8 + 64, qint64(1) << 30)));
    } catch (...) {
        m_writeFailure = std::current_exception();
    }
}

bool CtmStream::findWords(Outcome &outcome)
{
    m_words.assign(m_lines.size(), WordSource::noWord);
    m_forms.resize(m_lines.size());
    if (m_keepTimes) {
        m_timing.resize(m_lines.size());
        m_runs.clear();
        m_runSpan = QByteArrayView();
    }
    qsizetype numbered = 0;
    try {
        // In line order, as keepTiming() needs.
        m_spellings.internInBatches(
            qsizetype(m_lines.size()),
            [this](qsizetype i, QByteArray *decoded) -> std::optional<QByteArrayView> {
                CtmLine::Form &form = m_forms[size_t(i)];
                if (!m_keepTimes)
                    return m_ctm.word(m_lines[size_t(i)], decoded, true, nullptr, m_separator, &form);
                CtmLine::Head head;
                const QByteArrayView word = m_ctm.word(m_lines[size_t(i)], decoded, true, &head, m_separator, &form);
                keepTiming(size_t(i), head);
                return word;
            },
            [this, &numbered](qsizetype i, qint32 id) {
                m_words[size_t(i)] = id;
                numbered = i + 1;
            });
    } catch (...) {
        // The lines before the short one still count.
        m_shortLine = std::current_exception();
        outcome.words += numbered;
        return false;
    }
    return true;
}

std::optional<QByteArrayView> CtmStream::capitalisePiece(Outcome &outcome)
{
    if (!m_separatorKnown && !m_lines.empty()) {
        m_separator = m_lines.front().contains('\t') ? '\t' : ' ';
        outcome.separator = QChar(m_separator);
        m_separatorKnown = true;
    }
    // The words first, in file order, so that spellings are numbered in the
    // order met; then the rules, which write what they change.
    if (!findWords(outcome))
        return std::nullopt;
    m_nextToWrite = 0;
    const qsizetype settled = m_capitaliser.capitalise(*this);
    writeLinesUpTo(settled);
    outcome.words += settled;
    // A name that may reach into the next piece starts it.
    return settled == count() ? std::nullopt : std::optional(m_lines[size_t(settled)]);
}

void CtmStream::finish(Outcome &outcome)
{
    outcome.rewritten = m_capitaliser.written();
    outcome.sentenceStarts = m_capitaliser.sentenceStartsWritten();
    if (m_shortLine) {
        outcome.failure = m_shortLine;
    } else if (!m_writeFailure && m_writer) {
        try {
            m_writer->flush();
            m_file->commit();
        } catch (...) {
            m_writeFailure = std::current_exception();
        }
    }
    if (!outcome.failure && m_writeFailure) {
        outcome.failure = m_writeFailure;
        outcome.failedWriting = true;
    }
    outcome.seen.entries.resize(size_t(m_spellings.count()), Words::notLookedUp);
    outcome.seen.places.resize(size_t(m_spellings.count()), -1);
    for (qint32 id = 0; id < m_spellings.count(); ++id) {
        if (const std::optional<qsizetype> entry = m_capitaliser.entryLookedUp(id))
            outcome.seen.entries[size_t(id)] = qint32(*entry);
        if (const std::optional<qsizetype> place = m_capitaliser.placeLookedUp(id))
            outcome.seen.places[size_t(id)] = qint32(*place);
    }
    outcome.seen.spellings = std::move(m_spellings);
}

CtmStream::Outcome CtmStream::run(const QString &input, const QString &output, TextFile::Format format)
{
    Outcome outcome;
    try {
        m_reader.emplace(input, CtmReader::Keep::Piece);
    } catch (...) {
        outcome.failure = std::current_exception();
        return outcome;
    }
    m_reader->setReadSize(m_readSize);
    // -1 for a named pipe, which has no size up front.
    const qint64 inputSize = m_reader->size();
    // Created before the reading only to have it ready.
    openOutput(output, format, inputSize);
    m_spellings.reserve(m_reader->expectedSpellings());
    m_capitaliser.reserve(m_reader->expectedSpellings());

    bool anyLine = false;
    try {
        for (;;) {
            m_lines.clear();
            if (!m_reader->readPiece(m_lines))
                break;
            anyLine = anyLine || !m_lines.empty();
            // After a line short of fields the rest is only read, to check
            // that it is well-formed: a malformed file is refused whole.
            if (m_shortLine)
                continue;
            if (const std::optional<QByteArrayView> unsettled = capitalisePiece(outcome))
                m_reader->carryFrom(*unsettled);
        }
    } catch (...) {
        // As reading the file whole: refused, nothing of it counts.
        outcome.failure = std::current_exception();
        outcome.words = 0;
        return outcome;
    }
    if (!anyLine && !m_shortLine) {
        // No line at all: deciding the separator finds no line 0.
        m_shortLine = std::make_exception_ptr(VelkaroError::listIndexOutOfBounds(0));
    }
    finish(outcome);
    return outcome;
}
