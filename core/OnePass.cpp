#include "OnePass.h"

#include "AtomicFile.h"
#include "CtmLine.h"
#include "LineFields.h"
#include "NameList.h"
#include "SortedWordList.h"
#include "TextLines.h"
#include "VelkaroError.h"
#include "WordComparison.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The end of the last complete line in [start, size): just after its break;
// `start` when there is none. A CR at the very end may still be followed by
// the LF of the next read. [start, searched) is known to hold no break, so
// that a line of a gigabyte is not searched again after every read.
qsizetype endOfCompleteLines(const char *bytes, qsizetype start, qsizetype searched, qsizetype size, bool atEnd)
{
    if (atEnd)
        return size;
    for (qsizetype p = size - 1; p >= std::max(start, searched); --p) {
        if (bytes[p] == '\n')
            return p + 1;
        if (bytes[p] == '\r' && p < size - 1)
            return p + 1;
    }
    return start;
}

bool hasBlankAround(QByteArrayView word)
{
    return !word.isEmpty() && (uchar(word.front()) <= 0x20 || uchar(word.back()) <= 0x20);
}

} // namespace

OnePass::OnePass(const SortedWordList &deHoofd, const NameList &names)
    : m_deHoofd(deHoofd)
    , m_names(names)
{
}

QByteArrayView OnePass::spellingFor(qint32 word)
{
    if (size_t(word) >= m_lookedUp.size()) {
        m_lookedUp.resize(size_t(m_spellings.count()), 0);
        m_entrySpelling.resize(size_t(m_spellings.count()));
        m_entryIndex.resize(size_t(m_spellings.count()), -1);
    }
    if (!m_lookedUp[size_t(word)]) {
        m_lookedUp[size_t(word)] = 1;
        const qsizetype entry = m_deHoofd.indexOf(decodeUtf8(m_spellings.utf8(word)));
        m_entryIndex[size_t(word)] = entry;
        // An entry holding a NUL replaces nothing (see Session::selectUniqueWords).
        if (entry >= 0 && !m_deHoofd.view(entry).contains(QChar(0)))
            m_entrySpelling[size_t(word)] = m_deHoofd.view(entry).toUtf8();
    }
    return m_entrySpelling[size_t(word)];
}

std::optional<qsizetype> OnePass::entryOf(QStringView word) const
{
    const qint32 id = m_spellings.find(word.toUtf8());
    if (id < 0 || size_t(id) >= m_lookedUp.size() || !m_lookedUp[size_t(id)])
        return std::nullopt;
    return m_entryIndex[size_t(id)];
}

const std::vector<qsizetype> &OnePass::namesAt(qint32 word)
{
    if (size_t(word) >= m_nameStarts.size())
        m_nameStarts.resize(size_t(m_spellings.count()), nullptr);
    const std::vector<qsizetype> *&starts = m_nameStarts[size_t(word)];
    if (!starts)
        starts = &m_names.startingWith(decodeUtf8(m_spellings.utf8(word)));
    return *starts;
}

OnePass::Outcome OnePass::run(const QString &input, const QString &output, TextFile::Format format)
{
    Outcome outcome;
    // The pieces of a chunk: its lines, each line's word and whether the
    // line is rewritten with a name's word.
    BulkMemory::Vector<QByteArrayView> lines;
    std::vector<qint32> words;
    CtmLine ctm;
    std::string rebuilt;
    QByteArray decoded[16];

    std::optional<AtomicFile> file;
    std::optional<TextFile::LineWriter> writer;
    std::exception_ptr writeFailure;
    auto write = [&](auto &&step) {
        if (writeFailure || !writer)
            return;
        try {
            step();
        } catch (...) {
            writeFailure = std::current_exception();
        }
    };
    auto put = [&](QByteArrayView line) { write([&] { writer->line(line); }); };

    std::optional<TextFile::InputFile> in;
    try {
        in.emplace(input);
    } catch (...) {
        outcome.failure = std::current_exception();
        return outcome;
    }
    // -1 for a named pipe, which has no size up front.
    const qint64 inputSize = in->size();
    if (!output.isEmpty()) {
        // Created before the reading only to have it ready: a failure to
        // create it counts after the reading, as it would on saving.
        try {
            file.emplace(output, AtomicFile::WriteFailure::StreamWriteError);
            // About the input's size: a small file costs no megabyte of memory.
            writer.emplace(*file, format,
                           inputSize < 0 ? -1 : qsizetype(std::min<qint64>(inputSize + inputSize / 8 + 64, qint64(1) << 30)));
        } catch (...) {
            writeFailure = std::current_exception();
        }
    }

    // Uninitialised (a megabyte of zeros costs a tiny file more than its
    // whole job), with 64 bytes to spare after what was read, so that any
    // line's first 64 can be read (see LineFields::scan).
    const qsizetype readSize = m_readSize;
    qsizetype capacity = 0;
    std::unique_ptr<char[]> buffer;
    auto reserve = [&](qsizetype needed) {
        if (needed <= capacity)
            return;
        const qsizetype grown = std::max(needed, capacity * 2);
        std::unique_ptr<char[]> larger(new char[size_t(grown)]);
        if (capacity)
            std::memcpy(larger.get(), buffer.get(), size_t(capacity));
        buffer = std::move(larger);
        capacity = grown;
    };
    qsizetype size = 0;
    qsizetype searched = 0;
    qint64 total = 0;
    bool atEnd = false;
    bool atStart = true;
    bool separatorKnown = false;
    // The first line short of fields: reading goes on only to check the
    // rest is well-formed, since a malformed file is refused whole.
    std::exception_ptr shortLine;
    while (true) {
        if (!atEnd) {
            // As much as is left (plus one, to see the end), up to a read.
            const qsizetype want = inputSize < 0
                ? readSize
                : qsizetype(std::min<qint64>(readSize, std::max<qint64>(inputSize - total, 0) + 1));
            qint64 n = 0;
            try {
                try {
                    reserve(size + want + 64);
                } catch (const std::bad_alloc &) {
                    // A line that never ends (/dev/zero) outgrows what the
                    // process may hold.
                    throw VelkaroError::notEnoughMemory(input);
                }
                n = in->read(buffer.get() + size, want);
                total += n;
            } catch (...) {
                outcome.failure = std::current_exception();
                outcome.words = 0;
                m_spellings = SpellingTable();
                return outcome;
            }
            atEnd = n == 0;
            size += n;
            std::memset(buffer.get() + size, ' ', 64);
        }
        qsizetype start = 0;
        if (atStart) {
            if (size < 3 && !atEnd)
                continue;
            // Only the file's first byte-order mark is skipped.
            if (size >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0)
                start = 3;
        }
        const qsizetype end = endOfCompleteLines(buffer.get(), start, searched, size, atEnd);
        if (end == start && !atEnd) {
            // A line longer than what was read: read on. Its last byte, a
            // CR, may yet end it.
            searched = size - 1;
            continue;
        }
        searched = 0;

        lines.clear();
        if (!TextLines::cutInto(QByteArrayView(buffer.get() + start, end - start), lines)) {
            // As reading the file whole: refused, nothing of it counts.
            outcome.failure = std::make_exception_ptr(VelkaroError(noMappingMessage()));
            outcome.words = 0;
            m_spellings = SpellingTable();
            return outcome;
        }
        if (atStart && atEnd && lines.empty() && !shortLine) {
            // No line at all: deciding the separator finds no line 0.
            shortLine = std::make_exception_ptr(VelkaroError::listIndexOutOfBounds(0));
        }
        atStart = false;

        qsizetype consumed = end;
        if (!shortLine) {
            if (!separatorKnown && !lines.empty()) {
                m_separator = lines.front().contains('\t') ? '\t' : ' ';
                outcome.separator = QChar(m_separator);
                separatorKnown = true;
            }
            // The words first, in file order, so that spellings are numbered
            // in the order met.
            // In batches, as Transcript::findWords does: a batch's slots in
            // the spelling table are fetched into cache before it is looked
            // up, so that rare words do not each wait for memory in turn.
            words.assign(lines.size(), -1);
            constexpr size_t batch = 16;
            QByteArrayView found[batch];
            quint64 hashes[batch];
            for (size_t first = 0; first < lines.size() && !shortLine; first += batch) {
                const size_t count = std::min(batch, lines.size() - first);
                size_t got = 0;
                try {
                    for (; got < count; ++got) {
                        found[got] = ctm.word(lines[first + got], &decoded[got], true);
                        if (hasBlankAround(found[got])) {
                            outcome.wholeFile = true;
                            return outcome;
                        }
                        hashes[got] = SpellingTable::hash(found[got]);
                        m_spellings.prefetch(hashes[got]);
                    }
                } catch (...) {
                    // The lines before the short one still count.
                    shortLine = std::current_exception();
                    outcome.words += qsizetype(first + got);
                }
                for (size_t j = 0; j < got; ++j)
                    words[first + j] = m_spellings.intern(found[j], hashes[j]);
            }

            // Then each line written, a name over several lines first.
            for (size_t i = 0; i < lines.size() && !shortLine; ++i) {
                const qint32 word = words[i];
                bool named = false;
                if (!m_names.isEmpty()) {
                    const std::vector<qsizetype> &candidates = namesAt(word);
                    if (!candidates.empty()) {
                        const size_t longest = size_t(m_names.name(candidates.front()).words.size());
                        if (i + longest > lines.size() && !atEnd) {
                            // Its lines may lie beyond this chunk: next time.
                            consumed = lines[i].data() - buffer.get();
                            break;
                        }
                        for (qsizetype n : candidates) {
                            const QStringList &nameWords = m_names.name(n).words;
                            const size_t length = size_t(nameWords.size());
                            if (i + length > lines.size())
                                continue;
                            bool matches = true;
                            const QByteArray source = ctm.fileAndChannel(lines[i]);
                            for (size_t j = 1; j < length && matches; ++j) {
                                matches = ctm.fileAndChannel(lines[i + j]) == source
                                    && WordComparison::compare(decodeUtf8(m_spellings.utf8(words[i + j])),
                                                               nameWords.at(qsizetype(j)))
                                        == 0;
                            }
                            if (!matches)
                                continue;
                            for (size_t j = 0; j < length; ++j) {
                                rebuilt.clear();
                                ctm.rebuild(lines[i + j], m_separator, nameWords.at(qsizetype(j)).toUtf8(), rebuilt);
                                put(QByteArrayView(rebuilt.data(), qsizetype(rebuilt.size())));
                            }
                            outcome.words += qsizetype(length);
                            outcome.rewritten += qsizetype(length);
                            i += length - 1;
                            named = true;
                            break;
                        }
                    }
                }
                if (named)
                    continue;
                ++outcome.words;
                const QByteArrayView spelling = spellingFor(word);
                if (spelling.isNull()) {
                    put(lines[i]);
                    continue;
                }
                rebuilt.clear();
                ctm.rebuild(lines[i], m_separator, spelling, rebuilt);
                put(QByteArrayView(rebuilt.data(), qsizetype(rebuilt.size())));
                ++outcome.rewritten;
            }
        }

        if (atEnd && consumed == size)
            break;
        std::memmove(buffer.get(), buffer.get() + consumed, size_t(size - consumed));
        size -= consumed;
    }

    if (shortLine) {
        outcome.failure = shortLine;
        return outcome;
    }
    write([&] {
        writer->flush();
        file->commit();
    });
    if (writeFailure) {
        outcome.failure = writeFailure;
        outcome.failedWriting = true;
    }
    return outcome;
}
