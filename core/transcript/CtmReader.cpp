#include "CtmReader.h"

#include "TextLines.h"
#include "VelkaroError.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Past the data, so that any line's first 64 bytes can be read.
constexpr qsizetype readable = 64;

// The end of the last complete line in [start, size): just after its break;
// `start` when there is none. A CR at the very end may still be followed by
// the LF of the next read. [start, searched) is known to hold no break.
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

} // namespace

CtmReader::CtmReader(const QString &fileName, Keep keep)
    : m_fileName(fileName)
    , m_keep(keep)
{
    if (keep == Keep::Everything) {
        m_whole = TextFile::readBytes(fileName, readable);
        m_data = m_whole->data();
        m_fileSize = qint64(m_whole->size()) - readable;
        std::memset(m_data + m_fileSize, ' ', readable);
    } else {
        m_in.emplace(fileName);
        m_fileSize = m_in->size();
    }
}

CtmReader::~CtmReader() = default;

void CtmReader::readMore()
{
    if (m_keep == Keep::Everything) {
        // Read already: take in the next stretch of it.
        m_size += qsizetype(std::min<qint64>(m_readSize, m_fileSize - m_size));
        m_atEnd = m_size == m_fileSize;
        return;
    }
    // As much as is left (plus one, to see the end), up to a read.
    const qsizetype want = m_fileSize < 0
        ? m_readSize
        : qsizetype(std::min<qint64>(m_readSize, std::max<qint64>(m_fileSize - m_total, 0) + 1));
    const qsizetype needed = m_size + want + readable;
    if (needed > m_capacity) {
        // Uninitialised: a megabyte of zeros costs a tiny file more than its
        // whole job.
        const qsizetype grown = std::max(needed, m_capacity * 2);
        std::unique_ptr<char[]> larger;
        try {
            larger.reset(new char[size_t(grown)]);
        } catch (const std::bad_alloc &) {
            // A line that never ends (/dev/zero) outgrows what the process
            // may hold.
            throw VelkaroError::notEnoughMemory(m_fileName);
        }
        if (m_capacity)
            std::memcpy(larger.get(), m_buffer.get(), size_t(m_capacity));
        m_buffer = std::move(larger);
        m_data = m_buffer.get();
        m_capacity = grown;
    }
    const qint64 n = m_in->read(m_data + m_size, want);
    m_total += n;
    m_atEnd = n == 0;
    m_size += n;
    std::memset(m_data + m_size, ' ', readable);
}

bool CtmReader::readPiece(BulkMemory::Vector<QByteArrayView> &lines)
{
    if (m_keep == Keep::Piece && m_begin > 0) {
        // What the last piece settled is gone; what it carried stays.
        std::memmove(m_data, m_data + m_begin, size_t(m_size - m_begin));
        m_size -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        if (!m_atEnd)
            readMore();
        else if (m_begin == m_size && !m_atStart)
            return false;
        qsizetype start = m_begin;
        if (m_atStart) {
            if (m_size < 3 && !m_atEnd)
                continue;
            // Only the file's first byte-order mark is skipped; one at the
            // start of a later line is the character U+FEFF.
            if (m_size >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0)
                start = 3;
        }
        const qsizetype end = endOfCompleteLines(m_data, start, m_searched, m_size, m_atEnd);
        if (end == start && !m_atEnd) {
            // A line longer than what was read: read on. Its last byte, a
            // CR, may yet end it.
            m_searched = m_size - 1;
            continue;
        }
        m_searched = 0;
        m_atStart = false;
        if (!TextLines::cutInto(QByteArrayView(m_data + start, end - start), lines))
            throw VelkaroError(noMappingMessage());
        m_begin = end;
        if (m_atEnd && end == m_size)
            m_lastLineEnded = end == start || m_data[end - 1] == '\n' || m_data[end - 1] == '\r';
        return end > start || !m_atEnd;
    }
}

void CtmReader::carryFrom(QByteArrayView line)
{
    Q_ASSERT(m_keep == Keep::Piece && line.data() >= m_data && line.data() <= m_data + m_begin);
    m_begin = line.data() - m_data;
}
