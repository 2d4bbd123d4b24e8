#include "StandardStreams.h"

#include "AtomicFile.h"
#include "FileNames.h"
#include "Plan.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool closedAtStart[3] = {false, false, false};
// The first error of a write to standard output, or 0.
std::atomic<int> outputError{0};

void noteFailure(std::FILE *stream, int error)
{
    int none = 0;
    if (stream == stdout)
        outputError.compare_exchange_strong(none, error ? error : EIO);
}

// As GNU tools end: whatever standard output still holds is written out and
// the stream closed, and a write that failed on the way (a full disk,
// /dev/full, a closed descriptor) makes the run fail with its reason.
// Standard error cannot tell of its own failure; it still fails the run.
void closeStandardStreams()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteFailure(stdout, errno);
    if (std::fclose(stdout) != 0)
        noteFailure(stdout, errno);
    const bool errorFailed = std::fflush(stderr) != 0 || std::ferror(stderr);
    if (const int error = outputError.load()) {
        std::fprintf(stderr, "velkaro-cli: write error: %s\n", std::strerror(error));
        std::fflush(stderr);
        ::_exit(Failure);
    }
    if (errorFailed)
        ::_exit(Failure);
}

} // namespace

void guardStandardStreams()
{
    // A descriptor of 0, 1 or 2 left closed would be handed to the next
    // file opened -- a temporary, say -- and what is printed would land in
    // it. /dev/null holds the place; what is written there counts as a
    // failed write all the same.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            closedAtStart[fd] = true;
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != fd)
                std::abort(); // the lowest free descriptor is not the one closed: cannot happen
        }
    }
    std::atexit(closeStandardStreams);
}

bool standardInputClosed()
{
    return closedAtStart[STDIN_FILENO];
}

bool standardOutputClosed()
{
    return closedAtStart[STDOUT_FILENO];
}

void noteStandardOutputWritten()
{
    if (closedAtStart[STDOUT_FILENO])
        noteFailure(stdout, EBADF);
}

QString shownName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else
            shown += c;
    }
    return shown;
}

void print(std::FILE *stream, const QString &text)
{
    // File names in messages come out as the bytes they were given as.
    if (stream)
        printBytes(stream, FileNames::encodeName(text));
}

void printBytes(std::FILE *stream, QByteArrayView bytes)
{
    // An empty diff has no data pointer, which fwrite must not be given.
    if (bytes.isEmpty())
        return;
    if (stream == stdout)
        noteStandardOutputWritten();
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()))
        noteFailure(stream, errno);
}

void flush(std::FILE *stream)
{
    if (std::fflush(stream) != 0)
        noteFailure(stream, errno);
}

std::FILE *rowsStream(const QString &output, bool apart)
{
    if (!apart)
        return stdout;
    const int fd = AtomicFile::streamDescriptor(output);
    const bool intoStandardError = fd >= 0 && FileNames::sameOpenFile(fd, STDERR_FILENO);
    return intoStandardError && !::isatty(STDERR_FILENO) ? nullptr : stderr;
}
