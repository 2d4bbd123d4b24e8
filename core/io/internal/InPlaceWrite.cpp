#include "InPlaceWrite.h"

#include "Descriptor.h"
#include "FileAttributes.h"
#include "SideFiles.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype copyChunk = 1 << 20;

// One read or write, repeated when a signal interrupts it; a step that
// moves no byte is a failure too, as EIO.
template<typename Step>
ssize_t uninterrupted(Step step)
{
    for (;;) {
        const ssize_t n = step();
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        return n;
    }
}

bool writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = uninterrupted([&] { return ::pwrite(fd, data, size_t(size), off_t(offset)); });
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Copies `size` bytes from the start of one file to the start of another.
bool copyContent(int from, int to, qint64 size)
{
    QByteArray buffer(copyChunk, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const ssize_t n = uninterrupted([&] {
            return ::pread(from, buffer.data(), size_t(std::min<qint64>(copyChunk, size - done)), off_t(done));
        });
        if (n <= 0 || !writeAll(to, buffer.constData(), n, done))
            return false;
        done += n;
    }
    return true;
}

} // namespace

void InPlaceWrite::write(int folder, int listing, const QByteArray &name, int from, qint64 size)
{
    Descriptor target(::openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat old;
    if (!target.isValid() || ::fstat(target.get(), &old) != 0)
        throw Failure{errno, true, {}};
    // Cut back to the old size, which also frees what a reservation took
    // past the old end; the error is the one reported.
    auto fail = [&](int error, QByteArray backupLeft = {}) {
        ::ftruncate(target.get(), old.st_size);
        throw Failure{error, false, std::move(backupLeft)};
    };

    // Make sure the new content fits before the file changes: its blocks
    // are reserved (where the file system can), so no write below runs out
    // of room.
    if (size > old.st_size && ::fallocate(target.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        fail(errno);

    QByteArray partialName;
    Descriptor backup =
        SideFiles::create(folder, listing, name, SideFiles::Kind::PartialBackup, 0600, &partialName);
    if (!backup.isValid())
        fail(errno);
    QByteArray backupName;
    if (!copyContent(target.get(), backup.get(), old.st_size) || ::fsync(backup.get()) != 0
        || !SideFiles::completeBackup(folder, partialName, &backupName)) {
        const int error = errno;
        ::unlinkat(folder, partialName.constData(), 0);
        fail(error);
    }

    if (copyContent(from, target.get(), size) && ::ftruncate(target.get(), off_t(size)) == 0
        && ::fsync(target.get()) == 0) {
        ::unlinkat(folder, backupName.constData(), 0);
        return;
    }
    const int error = errno;
    // Put the old content back as it was.
    if (copyContent(backup.get(), target.get(), old.st_size) && ::ftruncate(target.get(), old.st_size) == 0
        && ::fsync(target.get()) == 0) {
        ::unlinkat(folder, backupName.constData(), 0);
        fail(error);
    }
    // The file has no other name: the backup, whole and on disk, takes its
    // place, with as much of its owner, mode and attributes as it can take.
    struct stat now;
    if (::fstat(target.get(), &now) == 0 && now.st_nlink == 1) {
        FileAttributes::copy(target.get(), backup.get());
        SideFiles::unmark(backup.get());
        struct stat still;
        if (::fstatat(folder, name.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_dev == now.st_dev
            && still.st_ino == now.st_ino && ::renameat(folder, backupName.constData(), folder, name.constData()) == 0)
            throw Failure{error, false, {}};
    }
    SideFiles::noteLeftBackup(listing, backupName);
    fail(error, backupName);
}
