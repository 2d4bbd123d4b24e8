#include "TextFile.h"

#include "AtomicFile.h"
#include "FileNames.h"
#include "SortedWordList.h"
#include "VelkaroError.h"

#include <QScopeGuard>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 maximumFileSize = qint64(2) * 1024 * 1024 * 1024; // 2 GiB: not supported
constexpr qsizetype writeChunkSize = 1 << 20;

QString tooLarge()
{
    return QStringLiteral("Files of 2 GiB or more are not supported");
}

// Reads up to `size` bytes at `data`; fewer only at the end of the file.
qint64 readFully(int fd, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size_t(std::min<qint64>(size - done, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The whole content of the file, in one block. The 2 GiB limit holds while
// reading as well: a device or pipe (/dev/zero, `yes |`) reports no size up
// front and may never end.
std::shared_ptr<BulkMemory::Block> readWhole(const QString &fileName)
{
    // Opened by the name's own bytes: see FileNames::encodeName.
    const int fd = fileName.isEmpty() ? (errno = ENOENT, -1)
                                      : ::open(FileNames::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw VelkaroError::cannotOpen(fileName, qt_error_string(errno));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw VelkaroError::cannotOpen(fileName, qt_error_string(errno));
    if (S_ISDIR(st.st_mode))
        throw VelkaroError::cannotOpen(fileName, QStringLiteral("file to open is a directory"));
    if (S_ISREG(st.st_mode) && st.st_size >= maximumFileSize)
        throw VelkaroError::cannotOpen(fileName, tooLarge());

    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // The size is known: one block, read in place. A file that grows
        // meanwhile is taken as it was; one that shrinks, as it is.
        auto block = std::make_shared<BulkMemory::Block>(size_t(st.st_size));
        const qint64 done = readFully(fd, block->data(), st.st_size);
        if (done < 0)
            throw VelkaroError::cannotOpen(fileName, qt_error_string(errno));
        if (done == st.st_size)
            return block;
        auto shorter = std::make_shared<BulkMemory::Block>(size_t(done));
        std::memcpy(shorter->data(), block->data(), size_t(done));
        return shorter;
    }

    // No size up front (standard input in a pipeline): pieces that double
    // up to 64 MiB, copied once into a block of the total size. Qt's readAll
    // grows one array by copying it, which the block then copies again:
    // velkaro-cli took 12-17% longer on a pipe than on the same file by name
    // that way.
    std::vector<std::unique_ptr<BulkMemory::Block>> pieces;
    std::vector<qint64> used;
    qint64 total = 0;
    qint64 pieceSize = qint64(64) << 10;
    for (;;) {
        auto piece = std::make_unique<BulkMemory::Block>(size_t(pieceSize));
        const qint64 n = readFully(fd, piece->data(), pieceSize);
        if (n < 0)
            throw VelkaroError::cannotOpen(fileName, qt_error_string(errno));
        total += n;
        if (total >= maximumFileSize)
            throw VelkaroError::cannotOpen(fileName, tooLarge());
        pieces.push_back(std::move(piece));
        used.push_back(n);
        if (n < pieceSize)
            break;
        pieceSize = std::min(pieceSize * 2, qint64(64) << 20);
    }
    auto block = std::make_shared<BulkMemory::Block>(size_t(total));
    char *out = block->data();
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (used[i] > 0)
            std::memcpy(out, pieces[i]->data(), size_t(used[i]));
        out += used[i];
    }
    return block;
}

// Writes through a chunk of a megabyte, so a million lines make a few dozen
// writes and no allocation per line.
class ChunkWriter
{
public:
    ChunkWriter(AtomicFile &file, TextFile::Format format)
        : m_file(file)
        , m_block(size_t(writeChunkSize))
        , m_buffer(m_block.data())
        , m_lineBreak(format.crlf ? "\r\n" : "\n")
        , m_crlf(format.crlf)
    {
        if (format.byteOrderMark)
            append("\xEF\xBB\xBF", 3);
    }

    void line(QByteArrayView utf8)
    {
        const qsizetype size = utf8.size();
        if (size + 2 <= writeChunkSize - m_used) {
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

    void line(QStringView s)
    {
        if (s.size() * 3 + 2 > writeChunkSize - m_used) {
            flush();
            if (s.size() * 3 + 2 > writeChunkSize) {
                line(QByteArrayView(s.toUtf8()));
                return;
            }
        }
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        m_used = encoder.appendToBuffer(m_buffer + m_used, s) - m_buffer;
        append(m_lineBreak.data(), m_lineBreak.size());
    }

    void flush()
    {
        m_file.write(QByteArrayView(m_buffer, m_used));
        m_used = 0;
    }

private:
    void append(const char *data, qsizetype size)
    {
        while (size > 0) {
            if (m_used == writeChunkSize)
                flush();
            const qsizetype n = std::min(size, writeChunkSize - m_used);
            std::memcpy(m_buffer + m_used, data, size_t(n));
            m_used += n;
            data += n;
            size -= n;
        }
    }

    AtomicFile &m_file;
    BulkMemory::Block m_block;
    char *m_buffer;
    qsizetype m_used = 0;
    QLatin1StringView m_lineBreak;
    bool m_crlf;
};

// Writes `lines` (anything that gives each line to a ChunkWriter) to the file.
template<typename WriteLines>
void writeFile(const QString &fileName, TextFile::Format format, WriteLines writeLines)
{
    AtomicFile file(fileName, AtomicFile::WriteFailure::StreamWriteError);
    ChunkWriter writer(file, format);
    writeLines(writer);
    writer.flush();
    file.commit();
}

} // namespace

namespace TextFile {

TextLines read(const QString &fileName)
{
    try {
        const std::shared_ptr<BulkMemory::Block> bytes = readWhole(fileName);
        QByteArrayView text(bytes->data(), qsizetype(bytes->size()));
        // Only the file's first byte-order mark is skipped; one at the start
        // of a later line is the character U+FEFF.
        if (text.startsWith("\xEF\xBB\xBF"))
            text = text.sliced(3);
        return TextLines::cut(bytes, text);
    } catch (const std::bad_alloc &) {
        // A file within the limit can still be more than the process may
        // hold (a memory limit, a small machine).
        throw VelkaroError::notEnoughMemory(fileName);
    }
}

QStringList readLines(const QString &fileName)
{
    return read(fileName).entries();
}

std::shared_ptr<BulkMemory::Block> readBytes(const QString &fileName)
{
    try {
        return readWhole(fileName);
    } catch (const std::bad_alloc &) {
        throw VelkaroError::notEnoughMemory(fileName);
    }
}

void write(const QString &fileName, const QStringList &lines, Format format)
{
    writeFile(fileName, format, [&lines](ChunkWriter &writer) {
        for (const QString &line : lines)
            writer.line(QStringView(line));
    });
}

void write(const QString &fileName, const TextLines &lines, Format format)
{
    writeFile(fileName, format, [&lines](ChunkWriter &writer) {
        for (qsizetype i = 0; i < lines.count(); ++i)
            writer.line(lines.utf8At(i));
    });
}

void write(const QString &fileName, const SortedWordList &list, Format format)
{
    writeFile(fileName, format, [&list](ChunkWriter &writer) {
        for (qsizetype i = 0; i < list.count(); ++i)
            writer.line(list.view(i));
    });
}

} // namespace TextFile
