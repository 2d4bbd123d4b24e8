#include "TextFile.h"

#include "AtomicFile.h"
#include "FileNames.h"
#include "SideFiles.h"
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

} // namespace

TextFile::InputFile::InputFile(const QString &fileName)
    : m_fileName(fileName)
{
    m_fd = fileName.isEmpty() ? (errno = ENOENT, -1)
                              : ::open(FileNames::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        throw VelkaroError::cannotOpen(fileName, qt_error_string(errno));
    auto closeOnFailure = qScopeGuard([this] { ::close(m_fd); });
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        throw VelkaroError::cannotOpen(fileName, qt_error_string(errno));
    if (S_ISDIR(st.st_mode))
        throw VelkaroError::cannotOpen(fileName, QStringLiteral("file to open is a directory"));
    // A clean-up of stale temporaries must never take what is being read,
    // whatever its name.
    SideFiles::protect(st.st_dev, st.st_ino);
    if (S_ISREG(st.st_mode)) {
        if (st.st_size >= maximumFileSize)
            throw VelkaroError::cannotOpen(fileName, tooLarge());
        m_size = st.st_size;
    }
    closeOnFailure.dismiss();
}

TextFile::InputFile::~InputFile()
{
    ::close(m_fd);
}

qint64 TextFile::InputFile::read(char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_fd, data + done, size_t(std::min<qint64>(size - done, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw VelkaroError::cannotOpen(m_fileName, qt_error_string(errno));
        if (n == 0)
            break;
        done += n;
    }
    // A device or pipe (/dev/zero, `yes |`) reports no size up front and
    // may never end.
    m_total += done;
    if (m_total >= maximumFileSize)
        throw VelkaroError::cannotOpen(m_fileName, tooLarge());
    return done;
}

namespace {

// The whole content of the file, in one block. The 2 GiB limit holds while
// reading as well: a device or pipe (/dev/zero, `yes |`) reports no size up
// front and may never end.
std::shared_ptr<BulkMemory::Block> readWhole(const QString &fileName, qsizetype spare = 0)
{
    TextFile::InputFile in(fileName);
    if (in.size() > 0) {
        // The size is known: one block, read in place. A file that grows
        // meanwhile is taken as it was; one that shrinks, as it is.
        auto block = std::make_shared<BulkMemory::Block>(size_t(in.size() + spare));
        const qint64 done = in.read(block->data(), in.size());
        if (done == in.size())
            return block;
        auto shorter = std::make_shared<BulkMemory::Block>(size_t(done + spare));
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
        const qint64 n = in.read(piece->data(), pieceSize);
        total += n;
        pieces.push_back(std::move(piece));
        used.push_back(n);
        if (n < pieceSize)
            break;
        pieceSize = std::min(pieceSize * 2, qint64(64) << 20);
    }
    auto block = std::make_shared<BulkMemory::Block>(size_t(total + spare));
    char *out = block->data();
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (used[i] > 0)
            std::memcpy(out, pieces[i]->data(), size_t(used[i]));
        out += used[i];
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

namespace {

// memcpy() of a line's piece into the chunk, which has room for it. The
// pieces of a rewritten line are a few bytes each, and a call a piece cost
// such a line some 30 instructions (9 a line of the short corpus, where 30 %
// of the lines are rewritten); a line of up to 32 bytes, as short ones are,
// went the same way. Up to 32 bytes as two moves that may overlap, reading
// nothing outside the piece.
template<size_t width>
inline void moveTwice(char *out, const char *in, size_t n)
{
    char first[width];
    char last[width];
    std::memcpy(first, in, width);
    std::memcpy(last, in + n - width, width);
    std::memcpy(out, first, width);
    std::memcpy(out + n - width, last, width);
}

inline char *copyPiece(char *out, QByteArrayView piece)
{
    const size_t n = size_t(piece.size());
    const char *in = piece.data();
    if (n > 32)
        std::memcpy(out, in, n);
    else if (n > 16)
        moveTwice<16>(out, in, n);
    else if (n >= 8)
        moveTwice<8>(out, in, n);
    else if (n >= 4)
        moveTwice<4>(out, in, n);
    else {
        for (size_t i = 0; i < n; ++i)
            out[i] = in[i];
    }
    return out + n;
}

} // namespace

void TextFile::LineWriter::line(QByteArrayView utf8)
{
    const qsizetype size = utf8.size();
    if (size + 2 <= m_chunkSize - m_used) {
        char *out = copyPiece(m_buffer + m_used, utf8);
        if (m_crlf)
            *out++ = '\r';
        *out++ = '\n';
        m_used = out - m_buffer;
        return;
    }
    append(utf8.data(), size);
    append(m_lineBreak.data(), m_lineBreak.size());
}

void TextFile::LineWriter::line(QByteArrayView head, QByteArrayView middle, QByteArrayView tail)
{
    const qsizetype size = head.size() + middle.size() + tail.size();
    if (size + 2 <= m_chunkSize - m_used) {
        char *out = m_buffer + m_used;
        out = copyPiece(out, head);
        out = copyPiece(out, middle);
        out = copyPiece(out, tail);
        if (m_crlf)
            *out++ = '\r';
        *out++ = '\n';
        m_used = out - m_buffer;
        return;
    }
    append(head.data(), head.size());
    append(middle.data(), middle.size());
    append(tail.data(), tail.size());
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

std::shared_ptr<BulkMemory::Block> readBytes(const QString &fileName, qsizetype spare)
{
    try {
        return readWhole(fileName, spare);
    } catch (const std::bad_alloc &) {
        throw VelkaroError::notEnoughMemory(fileName);
    }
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

void write(const QString &fileName, qsizetype count, const std::function<QStringView(qsizetype)> &lineAt,
           Format format)
{
    writeFile(fileName, format, [&](TextFile::LineWriter &writer) {
        for (qsizetype i = 0; i < count; ++i)
            writer.line(lineAt(i));
    });
}

} // namespace TextFile
