#include "StandardStreams.h"

#include "AtomicFile.h"
#include "FileNames.h"
#include "Session.h"
#include "TextTranscript.h"
#include "VelkaroError.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

void print(std::FILE *stream, const QString &text)
{
    // File names in messages come out as the bytes they were given as.
    if (stream)
        printBytes(stream, FileNames::encodeName(text));
}

void printBytes(std::FILE *stream, QByteArrayView bytes)
{
    // An empty diff has no data pointer, which fwrite must not be given.
    if (!bytes.isEmpty())
        std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream);
}

bool writesToAStream(const QString &fileName)
{
    struct stat target;
    if (::stat(FileNames::encodeName(fileName).constData(), &target) != 0)
        return false; // a new file
    if (S_ISDIR(target.st_mode))
        return false; // will not be written at all
    if (!S_ISREG(target.st_mode))
        return true;
    struct stat out;
    return ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == target.st_dev && out.st_ino == target.st_ino;
}

std::FILE *rowsStream(const QString &output, bool apart)
{
    if (!apart)
        return stdout;
    const int fd = AtomicFile::streamDescriptor(output);
    struct stat target;
    struct stat err;
    const bool intoStandardError = fd >= 0 && ::fstat(fd, &target) == 0 && ::fstat(STDERR_FILENO, &err) == 0
        && target.st_dev == err.st_dev && target.st_ino == err.st_ino;
    return intoStandardError && !::isatty(STDERR_FILENO) ? nullptr : stderr;
}

namespace {

// Standard output through a buffer of a megabyte, so that a million lines
// make a few dozen writes.
class StandardOutput
{
public:
    StandardOutput()
    {
        std::fflush(stdout);
        if (!m_file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw VelkaroError::streamWriteError();
        m_buffer.reserve(bufferSize);
    }

    void write(QByteArrayView bytes)
    {
        if (m_buffer.size() + bytes.size() > bufferSize)
            flush();
        if (bytes.size() > bufferSize)
            writeOut(bytes);
        else
            m_buffer += bytes;
    }

    void flush()
    {
        writeOut(m_buffer);
        m_buffer.clear();
    }

private:
    void writeOut(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const qint64 n = m_file.write(bytes.data(), bytes.size());
            if (n <= 0)
                throw VelkaroError::streamWriteError();
            bytes = bytes.sliced(n);
        }
    }

    static constexpr qsizetype bufferSize = 1 << 20;
    QFile m_file;
    QByteArray m_buffer;
};

} // namespace

void writeToStandardOutput(const Session &session, const TextFile::Format &format)
{
    StandardOutput out;
    if (format.byteOrderMark)
        out.write("\xEF\xBB\xBF");
    const QByteArrayView lineBreak = format.crlf ? QByteArrayView("\r\n") : QByteArrayView("\n");
    const TextLines &lines = session.deCTM().lines();
    for (qsizetype i = 0; i < lines.count(); ++i) {
        out.write(lines.utf8At(i));
        out.write(lineBreak);
    }
    out.flush();
}

void writeToStandardOutput(const TextTranscript &transcript)
{
    StandardOutput out;
    out.write(transcript.bytes());
    out.flush();
}
