#include "TextFile.h"

#include "AtomicFile.h"
#include "SortedWordList.h"
#include "VelkaroError.h"

#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr qint64 maximumFileSize = qint64(2) * 1024 * 1024 * 1024; // 2 GiB: not supported
constexpr qsizetype writeChunkSize = 1 << 20;

QString tooLarge()
{
    return QStringLiteral("Files of 2 GiB or more are not supported");
}

// The whole content of a pipe or a device (standard input in a pipeline),
// in one block. Its size is known only at its end, so it goes into pieces
// that double from 1 to 16 MiB and is copied once into a block of its size.
// Qt's readAll reads 16 KiB at a time into an array copied as it grows,
// which the block then copies again: velkaro-cli took 12-17% longer on a
// pipe than on the same file by name that way, a few per cent this way.
std::shared_ptr<BulkMemory::Block> readStream(QFile &file, const QString &fileName)
{
    struct Piece
    {
        std::unique_ptr<BulkMemory::Block> block;
        qint64 used;
    };
    std::vector<Piece> pieces;
    qint64 total = 0;
    for (qint64 size = 1 << 20;; size = std::min<qint64>(size * 2, 1 << 24)) {
        pieces.push_back({std::make_unique<BulkMemory::Block>(size_t(size)), 0});
        Piece &piece = pieces.back();
        qint64 n = 0;
        while (piece.used < size && (n = file.read(piece.block->data() + piece.used, size - piece.used)) > 0) {
            piece.used += n;
            total += n;
            if (total >= maximumFileSize)
                throw VelkaroError::cannotOpen(fileName, tooLarge());
        }
        if (n < 0)
            throw VelkaroError::cannotOpen(fileName, file.errorString());
        if (n == 0 && piece.used < size)
            break;
    }
    auto block = std::make_shared<BulkMemory::Block>(size_t(total));
    char *out = block->data();
    for (const Piece &piece : pieces) {
        if (piece.used > 0)
            std::memcpy(out, piece.block->data(), size_t(piece.used));
        out += piece.used;
    }
    return block;
}

// The whole content of the file, in one block.
std::shared_ptr<BulkMemory::Block> readWhole(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw VelkaroError::cannotOpen(fileName, file.errorString());
    const qint64 size = file.size();
    if (size >= maximumFileSize)
        throw VelkaroError::cannotOpen(fileName, tooLarge());
    if (file.isSequential() || size == 0)
        return readStream(file, fileName); // devices and pipes report no size up front
    auto block = std::make_shared<BulkMemory::Block>(size_t(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(block->data() + done, size - done);
        if (n < 0)
            throw VelkaroError::cannotOpen(fileName, file.errorString());
        if (n == 0)
            break; // shrank while we read: take what is there
        done += n;
    }
    if (done < size) {
        auto shorter = std::make_shared<BulkMemory::Block>(size_t(done));
        std::memcpy(shorter->data(), block->data(), size_t(done));
        return shorter;
    }
    return block;
}


// Writes `lines` (anything that gives each line to a TextFile::LineWriter) to the file.
template<typename WriteLines>
void writeFile(const QString &fileName, TextFile::Format format, WriteLines writeLines)
{
    AtomicFile file(fileName, AtomicFile::WriteFailure::StreamWriteError);
    TextFile::LineWriter writer(file, format);
    writeLines(writer);
    writer.flush();
    file.commit();
}

} // namespace

TextFile::LineWriter::LineWriter(AtomicFile &file, Format format, qsizetype expected)
    : m_file(file)
    , m_chunkSize(expected < 0 ? writeChunkSize : std::clamp<qsizetype>(expected, 4096, writeChunkSize))
    , m_block(size_t(m_chunkSize))
    , m_buffer(m_block.data())
    , m_lineBreak(format.crlf ? "\r\n" : "\n")
    , m_crlf(format.crlf)
{
    if (format.byteOrderMark)
        append("\xEF\xBB\xBF", 3);
}

void TextFile::LineWriter::line(QByteArrayView utf8)
{
    const qsizetype size = utf8.size();
    if (size + 2 <= m_chunkSize - m_used) {
        char *out = m_buffer + m_used;
        if (size)
            std::memcpy(out, utf8.data(), size_t(size));
        out += size;
        if (m_crlf)
            *out++ = '\r';
        *out++ = '\n';
        m_used = out - m_buffer;
        return;
    }
    append(utf8.data(), size);
    append(m_lineBreak.data(), m_lineBreak.size());
}

void TextFile::LineWriter::line(QStringView s)
{
    if (s.size() * 3 + 2 > m_chunkSize - m_used) {
        flush();
        if (s.size() * 3 + 2 > m_chunkSize) {
            line(QByteArrayView(s.toUtf8()));
            return;
        }
    }
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    m_used = encoder.appendToBuffer(m_buffer + m_used, s) - m_buffer;
    append(m_lineBreak.data(), m_lineBreak.size());
}

void TextFile::LineWriter::flush()
{
    m_file.write(QByteArrayView(m_buffer, m_used));
    m_used = 0;
}

void TextFile::LineWriter::append(const char *data, qsizetype size)
{
    while (size > 0) {
        if (m_used == m_chunkSize)
            flush();
        const qsizetype n = std::min(size, m_chunkSize - m_used);
        std::memcpy(m_buffer + m_used, data, size_t(n));
        m_used += n;
        data += n;
        size -= n;
    }
}

namespace TextFile {

TextLines read(const QString &fileName)
{
    const std::shared_ptr<BulkMemory::Block> bytes = readWhole(fileName);
    QByteArrayView text(bytes->data(), qsizetype(bytes->size()));
    // Only the file's first byte-order mark is skipped; one at the start of
    // a later line is the character U+FEFF.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    return TextLines::cut(bytes, text);
}

QStringList readLines(const QString &fileName)
{
    return read(fileName).entries();
}

std::shared_ptr<BulkMemory::Block> readBytes(const QString &fileName)
{
    return readWhole(fileName);
}

void write(const QString &fileName, const QStringList &lines, Format format)
{
    writeFile(fileName, format, [&lines](TextFile::LineWriter &writer) {
        for (const QString &line : lines)
            writer.line(QStringView(line));
    });
}

void write(const QString &fileName, const TextLines &lines, Format format)
{
    writeFile(fileName, format, [&lines](TextFile::LineWriter &writer) {
        for (qsizetype i = 0; i < lines.count(); ++i)
            writer.line(lines.utf8At(i));
    });
}

void write(const QString &fileName, const SortedWordList &list, Format format)
{
    writeFile(fileName, format, [&list](TextFile::LineWriter &writer) {
        for (qsizetype i = 0; i < list.count(); ++i)
            writer.line(list.view(i));
    });
}

} // namespace TextFile
