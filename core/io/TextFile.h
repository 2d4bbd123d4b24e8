#pragma once

#include "TextLines.h"

#include <QString>

#include <functional>
#include <QStringList>

#include <memory>

class AtomicFile;

// Transcripts and capital-word files are read and written whole, one entry a
// line, always as UTF-8.
namespace TextFile {

// How a written file ends its lines and whether it starts with a byte-order
// mark. Velkaro always writes Windows-style files; Unix tools get `plain`.
struct Format
{
    bool byteOrderMark = true;
    bool crlf = true;
};

// Writes lines through a chunk of a megabyte into an AtomicFile, so a
// million lines make a few dozen writes and no allocation per line: a
// byte-order mark first and each line's break as the format says.
class LineWriter
{
public:
    // `expected`: about how many bytes will be written, so that a small file
    // does not cost a megabyte of fresh memory.
    LineWriter(AtomicFile &file, Format format, qsizetype expected = -1);
    void line(QByteArrayView utf8);
    void line(QStringView s);
    // One line written from three pieces, so that a line changed in its
    // middle needs no copy of its own.
    void line(QByteArrayView head, QByteArrayView middle, QByteArrayView tail);
    // Bytes that already are whole lines, each ended by lineBreak(): lines
    // copied unchanged from an input that ends its lines the same way.
    void lines(QByteArrayView utf8) { append(utf8.data(), utf8.size()); }
    QByteArrayView lineBreak() const { return m_lineBreak; }
    // Writes what the chunk holds; call before committing the file.
    void flush();

private:
    void append(const char *data, qsizetype size);

    AtomicFile &m_file;
    qsizetype m_chunkSize;
    BulkMemory::Block m_block;
    char *m_buffer;
    qsizetype m_used = 0;
    QLatin1StringView m_lineBreak;
    bool m_crlf;
};

// A transcript or list opened for reading by its name's own bytes (see
// FileNames::encodeName), closed with the object. Opening raises "Cannot open
// file ..." with the system's reason, for a folder, and for a file of 2 GiB
// or more; reading raises it for a failing read and once 2 GiB have been
// read from a device or pipe that gave no size up front.
class InputFile
{
public:
    explicit InputFile(const QString &fileName);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // The size of a regular file; -1 for a device or pipe.
    qint64 size() const { return m_size; }
    // Up to `size` bytes at `data`; fewer only at the end of the file.
    qint64 read(char *data, qint64 size);

private:
    QString m_fileName;
    int m_fd = -1;
    qint64 m_size = -1;
    qint64 m_total = 0;
};

// The file's lines: a leading UTF-8 byte-order mark is skipped, the rest must
// be well-formed UTF-8, and lines end at CR LF, LF or CR (a final break adds
// no empty line). Raises "Cannot open file ..." (also for files of 2 GiB or
// more, which for a device or pipe shows only while reading), "Not enough
// memory to read ..." or the decoding message.
TextLines read(const QString &fileName);
QStringList readLines(const QString &fileName);
// The file's content as it stands, byte-order mark and line breaks included,
// read with the same limits and messages as read(): for the formats that
// give back their bytes unchanged around the words (see TextTranscript).
// The block has `spare` bytes more, after the file's, left as they are.
std::shared_ptr<BulkMemory::Block> readBytes(const QString &fileName, qsizetype spare = 0);

// Writes every line followed by a line break, after a byte-order mark, as
// the format says. The new content replaces the old file only once it is
// complete, so a failing write leaves the file as it was.
void write(const QString &fileName, const QStringList &lines, Format format = {});
void write(const QString &fileName, const TextLines &lines, Format format = {});
// Line i is lineAt(i), for i from 0 to count - 1.
void write(const QString &fileName, qsizetype count, const std::function<QStringView(qsizetype)> &lineAt,
           Format format = {});

} // namespace TextFile
