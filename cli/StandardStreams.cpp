#include "StandardStreams.h"

#include "AtomicFile.h"
#include "FileNames.h"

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

namespace {

// Whether descriptor `fd` is open on `file`.
bool isOpenOn(int fd, const struct stat &file)
{
    struct stat open;
    return ::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino;
}

} // namespace

bool writesToAStream(const QString &fileName)
{
    struct stat target;
    if (::stat(FileNames::encodeName(fileName).constData(), &target) != 0)
        return false; // a new file
    if (S_ISDIR(target.st_mode))
        return false; // will not be written at all
    if (!S_ISREG(target.st_mode))
        return true;
    return isOpenOn(STDOUT_FILENO, target);
}

std::FILE *rowsStream(const QString &output, bool apart)
{
    if (!apart)
        return stdout;
    const int fd = AtomicFile::streamDescriptor(output);
    struct stat target;
    const bool intoStandardError = fd >= 0 && ::fstat(fd, &target) == 0 && isOpenOn(STDERR_FILENO, target);
    return intoStandardError && !::isatty(STDERR_FILENO) ? nullptr : stderr;
}
