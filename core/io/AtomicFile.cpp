#include "AtomicFile.h"

#include "BackgroundSync.h"
#include "FileAttributes.h"
#include "FileNames.h"
#include "InPlaceWrite.h"
#include "PathWalk.h"
#include "SideFiles.h"
#include "VelkaroError.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> syncToDisk = true;

// A durable save has what it wrote synced every so often, behind the
// writing (see BackgroundSync), so that the wait at the end covers only the
// last stretch: the writing out overlaps the work that makes the rest.
constexpr qint64 writeBehindStep = qint64(4) << 20;

} // namespace

AtomicFile::AtomicFile(const QString &fileName, WriteFailure writeFailure)
    : m_fileName(fileName)
    , m_writeFailure(writeFailure)
{
    // A file-size limit (ulimit -f) otherwise kills the process at the write
    // that passes it, with no message and no clean-up; ignored, the write
    // fails with EFBIG and is reported like any other.
    static const bool ignoringFileSizeSignal = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    Q_UNUSED(ignoringFileSizeSignal);

    if (fileName.isEmpty())
        failCreate(ENOENT);
    PathWalk::Target target;
    try {
        target = PathWalk::resolve(FileNames::encodeName(fileName));
    } catch (const PathWalk::Refusal &refusal) {
        if (!refusal.reason.isEmpty())
            throw VelkaroError::cannotCreate(fileName, refusal.reason);
        failCreate(refusal.error);
    }

    if (target.stream >= 0) {
        // The caller's own descriptor, shared as a shell shares it: its
        // position and O_APPEND hold, nothing is truncated or replaced.
        m_mode = Mode::Stream;
        m_fd = ::fcntl(target.stream, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            failCreate(errno);
        return;
    }

    m_name = target.name;
    m_folderPath = target.folderPath;
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        // A device, a pipe or a socket: written to directly.
        Descriptor device(::openat(target.folder.get(), m_name.constData(),
                                   O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (!device.isValid())
            failCreate(errno);
        if (::fstat(device.get(), &st) == 0 && !S_ISREG(st.st_mode)) {
            m_mode = Mode::Direct;
            m_fd = device.release();
            return;
        }
        target.status = st; // it became a file meanwhile: replaced as one
    }

    // A file the user may not write stays as it is, also where the folder
    // would let us replace it.
    if (target.exists && ::faccessat(target.folder.get(), m_name.constData(), W_OK, AT_EACCESS) != 0)
        failCreate(errno);
    m_mode = Mode::Replace;
    m_folder = target.folder.release();
    m_listing = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_listing >= 0) {
        SideFiles::sweepOnce(m_listing);
        // What an interrupted save in place left is the user's to judge
        // before this file changes again.
        if (const QByteArray backup = SideFiles::leftBackupOf(m_listing, m_name); !backup.isEmpty()) {
            throw VelkaroError::cannotCreate(
                fileName, QStringLiteral("An earlier save of it was interrupted and left its old content in \"%1\": "
                                         "move or remove that file, then save again")
                              .arg(FileNames::decodeName(PathWalk::joined(m_folderPath, backup))));
        }
    }
    createTemporary(target.exists);
}

AtomicFile::~AtomicFile()
{
    // Its sync uses the descriptor.
    m_sync.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.isEmpty())
        ::unlinkat(m_folder, m_temporary.constData(), 0);
    if (m_listing >= 0)
        ::close(m_listing);
    if (m_folder >= 0)
        ::close(m_folder);
}

void AtomicFile::failWrite(int error) const
{
    if (m_writeFailure == WriteFailure::CannotCreate)
        throw VelkaroError::cannotCreate(m_fileName, qt_error_string(error));
    throw VelkaroError::streamWriteError();
}

void AtomicFile::failCreate(int error) const
{
    throw VelkaroError::cannotCreate(m_fileName, qt_error_string(error));
}

void AtomicFile::failWithBackup(int error, const QByteArray &backup) const
{
    const QString kept = QStringLiteral("the file is left part new, part old; its old content is whole in \"%1\"")
                             .arg(FileNames::decodeName(PathWalk::joined(m_folderPath, backup)));
    if (m_writeFailure == WriteFailure::CannotCreate)
        throw VelkaroError::cannotCreate(m_fileName, qt_error_string(error) + QStringLiteral("; ") + kept);
    throw VelkaroError(QStringLiteral("Stream write error: ") + kept);
}

void AtomicFile::createTemporary(bool targetExists)
{
    // A new file starts as any new file would (the umask, the folder's
    // default ACL); a replacement starts private and gets the old file's
    // attributes on commit.
    Descriptor fd = SideFiles::create(m_folder, m_listing, m_name, SideFiles::Kind::Temporary,
                                      targetExists ? 0600 : 0666, &m_temporary);
    if (!fd.isValid())
        failCreate(errno);
    m_fd = fd.release();
}

void AtomicFile::write(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), size_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWrite(n == 0 ? EIO : errno);
        bytes = bytes.sliced(n);
        m_written += n;
    }
    if (m_written - m_writingOutFrom >= writeBehindStep)
        startWritingOut();
}

void AtomicFile::startWritingOut()
{
    // Only a temporary that will be synced: a stream or device is the
    // caller's, and without the sync nothing need reach the disk early.
#ifdef Q_OS_LINUX
    if (m_mode == Mode::Replace && syncToDisk.load(std::memory_order_relaxed)) {
        if (!m_sync)
            m_sync = std::make_unique<BackgroundSync>(m_fd);
        // Without a thread, the disk is at least asked to start; not
        // waiting, a failure there shows again in the sync at the commit.
        if (!m_sync->request())
            ::sync_file_range(m_fd, m_writingOutFrom, m_written - m_writingOutFrom, SYNC_FILE_RANGE_WRITE);
    }
#endif
    m_writingOutFrom = m_written;
}

bool AtomicFile::keepAttributes()
{
    Descriptor original(::openat(m_folder, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat old;
    if (!original.isValid() || ::fstat(original.get(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink > 1)
        return false;
    return FileAttributes::copy(original.get(), m_fd);
}

void AtomicFile::writeInPlace()
{
    try {
        InPlaceWrite::write(m_folder, m_listing, m_name, m_fd, m_written);
    } catch (const InPlaceWrite::Failure &failure) {
        if (failure.opening)
            failCreate(failure.error);
        if (!failure.backupLeft.isEmpty())
            failWithBackup(failure.error, failure.backupLeft);
        failWrite(failure.error);
    }
}

void AtomicFile::commit()
{
    if (m_mode != Mode::Replace)
        return; // every byte went out with its write
    if (m_sync) {
        // A failed write-back is reported to one sync only: if it was the
        // background's, the sync below would not see it.
        const int error = m_sync->finish();
        m_sync.reset();
        if (error)
            failWrite(error);
    }

    struct stat now;
    const bool replacing = ::fstatat(m_folder, m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode);
    if (replacing && !keepAttributes()) {
        writeInPlace();
    } else {
        if (!replacing)
            SideFiles::unmark(m_fd); // a new file: our temporary's mark goes
        if (syncToDisk.load(std::memory_order_relaxed) && ::fsync(m_fd) != 0)
            failWrite(errno);
        if (::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) != 0)
            failCreate(errno);
        m_temporary.clear();
    }
    // The rename (or the removal of the temporary) survives a crash only
    // once the folder is on disk; a failure here changes nothing of what is
    // in place, so it goes unreported.
    if (!m_temporary.isEmpty() && ::unlinkat(m_folder, m_temporary.constData(), 0) == 0)
        m_temporary.clear();
    if (m_listing >= 0 && syncToDisk.load(std::memory_order_relaxed))
        ::fsync(m_listing);
}

void AtomicFile::setSyncToDisk(bool sync)
{
    syncToDisk.store(sync, std::memory_order_relaxed);
}

int AtomicFile::streamDescriptor(const QString &fileName)
{
    try {
        return PathWalk::resolve(FileNames::encodeName(fileName)).stream;
    } catch (const PathWalk::Refusal &) {
        return -1;
    }
}
