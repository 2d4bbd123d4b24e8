#include "StandardStreams.h"

#include "AtomicFile.h"
#include "FileNames.h"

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

std::FILE *rowsStream(const QString &output, bool apart)
{
    if (!apart)
        return stdout;
    const int fd = AtomicFile::streamDescriptor(output);
    const bool intoStandardError = fd >= 0 && FileNames::sameOpenFile(fd, STDERR_FILENO);
    return intoStandardError && !::isatty(STDERR_FILENO) ? nullptr : stderr;
}
