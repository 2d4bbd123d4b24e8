#pragma once

#include "BulkMemory.h"
#include "TextFile.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>

// Reads a CTM file as pieces of complete lines, about a megabyte at a time:
// the one way a transcript's bytes become lines, whether it streams through
// (CtmStream writes each piece before the next is read) or is held
// (CtmTranscript keeps every piece). Only the file's first byte-order mark
// is skipped, and the lines must be well-formed UTF-8 (see
// TextLines::cutInto). Every line can be read 64 bytes past its start (see
// LineFields::scan): what follows the data is blanks.
class CtmReader
{
public:
    enum class Keep {
        // Each piece's bytes only until the next is read, bar those handed
        // back with carryFrom(): a file of any size in a few megabytes.
        Piece,
        // The whole file, read at once and kept in bytes(), which every
        // line points into.
        Everything,
    };

    // Opens the file; raises "Cannot open file ...", and for Everything also
    // what reading raises.
    CtmReader(const QString &fileName, Keep keep);
    ~CtmReader();
    CtmReader(const CtmReader &) = delete;
    CtmReader &operator=(const CtmReader &) = delete;

    // The file's size; -1 for a device or pipe, which has none up front.
    qint64 size() const { return m_fileSize; }
    // How many distinct spellings to make room for, from the size: some 40
    // bytes a line; in a long transcript far fewer distinct words than lines
    // (a sixteenth), in a short one nearly as many. Growing a table step by
    // step touches each size in turn, which for a thousand transcripts of
    // 2,000 lines was a twentieth of the run.
    qsizetype expectedSpellings() const
    {
        const qint64 lines = std::max<qint64>(m_fileSize, 0) / 40;
        return qsizetype(std::min<qint64>(std::max(lines / 16, std::min<qint64>(lines, 4096)), 1 << 16));
    }
    // How much is read at a time (the tests set a few bytes, so that lines
    // fall across the pieces). A piece, its lines and what the stream keeps
    // of each line stay in the core's own cache at this size: a megabyte
    // ran 5-8 % slower on a million lines for the same instructions.
    static constexpr qsizetype defaultReadSize = qsizetype(1) << 18;
    void setReadSize(qsizetype bytes) { m_readSize = bytes; }

    // Appends the next piece's lines to `lines`; false when the file holds
    // no more. Raises "Cannot open file ..." for a failing read, "Not enough
    // memory to read ..." and the decoding message.
    bool readPiece(BulkMemory::Vector<QByteArrayView> &lines);
    // Piece only: the lines from `line` (one of the last piece's) on are read
    // again at the start of the next piece, as the reader that wants them
    // has not settled them yet.
    void carryFrom(QByteArrayView line);

    // Whether the file has been read to its end, so that the last piece
    // read is the last there is (bar what is carried).
    bool atEnd() const { return m_atEnd; }

    // Everything only: the bytes the lines point into.
    std::shared_ptr<BulkMemory::Block> bytes() const { return m_whole; }
    // Whether the file ended with a line break (or was empty).
    bool lastLineEnded() const { return m_lastLineEnded; }

private:
    void readMore();

    QString m_fileName;
    Keep m_keep;
    std::optional<TextFile::InputFile> m_in;
    qint64 m_fileSize = -1;
    qsizetype m_readSize = defaultReadSize;

    // Piece: the buffer read into, compacted as pieces are settled.
    // Everything: the whole file, of which [0, m_size) is taken in so far.
    std::unique_ptr<char[]> m_buffer;
    std::shared_ptr<BulkMemory::Block> m_whole;
    char *m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    qint64 m_total = 0;
    // Where the next piece starts, and up to where it is known to hold no
    // line break (so that a line of a gigabyte is not searched again after
    // every read).
    qsizetype m_begin = 0;
    qsizetype m_searched = 0;
    bool m_atStart = true;
    bool m_atEnd = false;
    bool m_lastLineEnded = true;
};
