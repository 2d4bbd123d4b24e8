#include "TextFile.h"

#include "FileNames.h"
#include "VelkaroError.h"
#include "WordList.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qint64 maximumFileSize = qint64(2) * 1024 * 1024 * 1024; // 2 GiB: not supported
constexpr qsizetype writeChunkSize = 1 << 20;

// The system's description without the trailing blanks, line breaks and
// full stops, so that it fits the middle of a sentence.
QString reason(const QString &description)
{
    qsizetype end = description.size();
    while (end > 0) {
        const QChar c = description.at(end - 1);
        if (c != u'.' && c != u' ' && c != u'\r' && c != u'\n' && c != u'\t')
            break;
        --end;
    }
    return description.left(end);
}

VelkaroError cannotOpen(const QString &fileName, const QString &why)
{
    return VelkaroError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(FileNames::absoluteName(fileName), reason(why)));
}

VelkaroError cannotCreate(const QString &fileName, const QString &why)
{
    return VelkaroError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(FileNames::absoluteName(fileName), reason(why)));
}

VelkaroError streamWriteError()
{
    return VelkaroError(QStringLiteral("Stream write error"));
}

// The length of the well-formed UTF-8 sequence that starts with the
// non-ASCII byte at p, or 0 when it is not one: no stray continuation byte,
// no overlong form, no surrogate, nothing above U+10FFFF, no FE or FF.
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    auto continuation = [&](qsizetype i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b == 0xE0)
        return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
        return continuation(1) && continuation(2) ? 3 : 0;
    if (b == 0xED)
        return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (b == 0xF0)
        return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3)
        return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (b == 0xF4)
        return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
}

// Checks that [begin, end) is well-formed UTF-8 and cuts it into lines at CR
// LF, LF or CR in one pass. CR and LF never occur inside a multi-byte
// sequence, so cutting the bytes is cutting the text. Sixty-four bytes at a
// time are classified into bit masks; where they are all ASCII, which is
// nearly always, the lines are found by counting bits, else byte by byte.
bool cutLines(const char *begin, const char *end, Utf8Spans &lines)
{
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    const unsigned char *lineStart = p;
    auto addLine = [&](const unsigned char *lineEnd) {
        lines.push_back(Utf8Span{reinterpret_cast<const char *>(lineStart), qsizetype(lineEnd - lineStart)});
    };
    auto step = [&]() {
        const unsigned char c = *p;
        if (c == '\n' || c == '\r') {
            addLine(p);
            // CR LF is one break; LF CR is two.
            if (c == '\r' && p + 1 < stop && p[1] == '\n')
                ++p;
            lineStart = ++p;
        } else if (c < 0x80) {
            ++p;
        } else {
            const int length = sequenceLength(p, stop);
            if (!length)
                return false;
            p += length;
        }
        return true;
    };
#ifdef __SSE2__
    while (stop - p >= 64) {
        quint64 breaks = 0;
        quint64 cr = 0;
        quint64 high = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            const __m128i isCr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
            const __m128i isBreak = _mm_or_si128(isCr, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
            breaks |= quint64(quint32(_mm_movemask_epi8(isBreak))) << (16 * k);
            cr |= quint64(quint32(_mm_movemask_epi8(isCr))) << (16 * k);
            high |= quint64(quint32(_mm_movemask_epi8(v))) << (16 * k);
        }
        if (high) {
            const unsigned char *chunkEnd = p + 64;
            while (p < chunkEnd) {
                if (!step())
                    return false;
            }
            continue;
        }
        const quint64 lf = breaks & ~cr;
        const unsigned char *next = p + 64;
        while (breaks) {
            const int at = qCountTrailingZeroBits(breaks);
            breaks &= breaks - 1;
            addLine(p + at);
            bool crlf = false;
            if ((cr >> at) & 1) {
                if (at < 63) {
                    crlf = (lf >> (at + 1)) & 1;
                    if (crlf)
                        breaks &= ~(quint64(1) << (at + 1));
                } else if (p + 64 < stop && p[64] == '\n') {
                    crlf = true;
                    next = p + 65;
                }
            }
            lineStart = p + at + (crlf ? 2 : 1);
        }
        p = next;
    }
#endif
    while (p < stop) {
        if (!step())
            return false;
    }
    if (lineStart < stop)
        addLine(stop);
    return true;
}

// The whole content of the file, in one block.
std::shared_ptr<BulkMemory::Block> readWhole(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw cannotOpen(fileName, file.errorString());
    const qint64 size = file.size();
    if (size >= maximumFileSize)
        throw cannotOpen(fileName, QStringLiteral("Files of 2 GiB or more are not supported"));
    if (file.isSequential() || size == 0) {
        // Devices and pipes report no size up front.
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw cannotOpen(fileName, file.errorString());
        if (content.size() >= maximumFileSize)
            throw cannotOpen(fileName, QStringLiteral("Files of 2 GiB or more are not supported"));
        auto block = std::make_shared<BulkMemory::Block>(size_t(content.size()));
        if (!content.isEmpty())
            std::memcpy(block->data(), content.constData(), size_t(content.size()));
        return block;
    }
    auto block = std::make_shared<BulkMemory::Block>(size_t(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(block->data() + done, size - done);
        if (n < 0)
            throw cannotOpen(fileName, file.errorString());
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

// Writes through a chunk of a megabyte, so a million lines make a few dozen
// writes and no allocation per line.
class ChunkWriter
{
public:
    ChunkWriter(QFileDevice &file, TextFile::Format format)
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
        if (m_used && m_file.write(m_buffer, m_used) != m_used)
            throw streamWriteError();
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

    QFileDevice &m_file;
    BulkMemory::Block m_block;
    char *m_buffer;
    qsizetype m_used = 0;
    QLatin1StringView m_lineBreak;
    bool m_crlf;
};

// Creates the file (or a device to write into) and writes it with `body`.
void writeFile(const QString &fileName, TextFile::Format format, const std::function<void(ChunkWriter &)> &body)
{
    // QSaveFile writes beside the target and renames over it; a device or a
    // pipe (say /dev/stdout) cannot be replaced that way and is written to.
    const QFileInfo target(fileName);
    const bool replaceWhole = !target.exists() || target.isFile() || target.isDir();
    std::unique_ptr<QFileDevice> file;
    if (replaceWhole)
        file = std::make_unique<QSaveFile>(fileName);
    else
        file = std::make_unique<QFile>(fileName);
    // Unbuffered: Qt 6.4's QSaveFile only notices a failing write that goes
    // through its own write, not one of its buffer's flush on commit, and
    // would then put a short or empty file in the old one's place. Our
    // chunks are large, so Qt's buffer adds nothing anyway.
    if (fileName.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw cannotCreate(fileName, fileName.isEmpty() ? QStringLiteral("No such file or directory")
                                                        : file->errorString());
    ChunkWriter writer(*file, format);
    body(writer);
    writer.flush();
    if (auto *saveFile = dynamic_cast<QSaveFile *>(file.get())) {
        if (!saveFile->commit())
            throw streamWriteError();
    } else if (!file->flush()) {
        throw streamWriteError();
    }
}

} // namespace

namespace TextFile {

QString noMappingMessage()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

Utf8Lines readText(const QString &fileName)
{
    Utf8Lines text;
    text.bytes = readWhole(fileName);
    const char *p = text.bytes->data();
    const char *end = p + text.bytes->size();
    // Only the file's first byte-order mark is skipped; one at the start of
    // a later line is the character U+FEFF.
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    text.lines.reserve(size_t((end - p) / 32 + 16));
    if (!cutLines(p, end, text.lines))
        throw VelkaroError(noMappingMessage());
    return text;
}

QStringList readLines(const QString &fileName)
{
    const Utf8Lines text = readText(fileName);
    QStringList lines;
    lines.reserve(qsizetype(text.lines.size()));
    for (const Utf8Span &s : text.lines)
        lines.append(s.toString());
    return lines;
}

void read(const QString &fileName, WordList &list)
{
    list.assign(readText(fileName));
}

void write(const QString &fileName, const QStringList &lines, Format format)
{
    writeFile(fileName, format, [&lines](ChunkWriter &writer) {
        for (const QString &line : lines)
            writer.line(QStringView(line));
    });
}

void write(const QString &fileName, const WordList &list, Format format)
{
    writeFile(fileName, format, [&list](ChunkWriter &writer) {
        const qsizetype n = list.count();
        if (list.kind() == WordList::Kind::Plain) {
            for (qsizetype i = 0; i < n; ++i)
                writer.line(list.utf8At(i).view());
        } else {
            for (qsizetype i = 0; i < n; ++i)
                writer.line(list.stringAt(i));
        }
    });
}

} // namespace TextFile
