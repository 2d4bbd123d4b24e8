#include "AtomicFile.h"

#include "FileNames.h"
#include "VelkaroError.h"

#include <QByteArrayList>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::atomic<bool> syncToDisk = true;

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int maximumLinks = 40;
// A temporary is ".NAME.velkaro-XXXXXX"; the backup of a save in place is
// ".NAME.velkaro-backup-XXXXXX", which the clean-up never takes for one.
constexpr QByteArrayView temporaryMark = ".velkaro-";
constexpr QByteArrayView backupMark = ".velkaro-backup-";
constexpr int randomLength = 6;
// A temporary that no save holds is left alone this long after its last
// write: the moments between its creation and its lock.
constexpr time_t staleAfterSeconds = 600;
constexpr qsizetype copyChunk = 1 << 20;

// A descriptor that closes itself.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    bool isValid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Why a resolution stopped: an errno, or one of our own reasons.
struct Refusal
{
    explicit Refusal(int error, QString reason = QString())
        : error(error)
        , reason(std::move(reason))
    {
    }
    int error;
    QString reason; // when not empty, shown instead of the errno's text
};

// Where a name leads: the caller's stream, or a name in a folder.
struct Target
{
    int stream = -1;
    Descriptor folder; // O_PATH
    QByteArray name;
    bool exists = false;
    struct stat status = {};
};

bool allDigits(QByteArrayView text)
{
    return !text.isEmpty() && text.size() < 10
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stream names, by name alone, so that they hold also where /proc is
// not mounted.
int streamByName(QByteArrayView path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (QByteArrayView prefix : {QByteArrayView("/dev/fd/"), QByteArrayView("/proc/self/fd/")}) {
        if (path.startsWith(prefix) && allDigits(path.sliced(prefix.size())))
            return path.sliced(prefix.size()).toInt();
    }
    return -1;
}

// The descriptor N when `folder` is this process's /proc/PID/fd (or a
// thread's /proc/PID/task/TID/fd) and `name` is N: such an entry is a link
// to whatever the descriptor is open on, a pipe included, not a file name.
int ownDescriptor(int folder, const QByteArray &folderPath, const QByteArray &name)
{
    if (!allDigits(name))
        return -1;
    const QByteArrayList parts = folderPath.split('/');
    const QByteArray pid = QByteArray::number(::getpid());
    const bool ownFolder = (parts.size() == 4 && parts[1] == "proc" && parts[2] == pid && parts[3] == "fd")
        || (parts.size() == 6 && parts[1] == "proc" && parts[2] == pid && parts[3] == "task" && allDigits(parts[4])
            && parts[5] == "fd");
    struct statfs fs;
    if (!ownFolder || ::fstatfs(folder, &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC)
        return -1;
    return name.toInt();
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray &folder)
{
    const qsizetype slash = folder.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

QByteArray workingFolder()
{
    QByteArray cwd(4096, Qt::Uninitialized);
    while (!::getcwd(cwd.data(), size_t(cwd.size()))) {
        if (errno != ERANGE)
            return QByteArray(".");
        cwd.resize(cwd.size() * 2);
    }
    return QByteArray(cwd.constData());
}

// Splits a path into its parts; an absolute one starts again at the root.
QByteArrayList partsOf(const QByteArray &path, Descriptor &folder, QByteArray &folderPath)
{
    QByteArrayList parts = path.split('/');
    if (path.startsWith('/')) {
        folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        folderPath = "/";
        while (parts.size() > 1 && parts.first().isEmpty())
            parts.removeFirst();
    }
    return parts;
}

// Follows the name part by part as the kernel would, with the rule for links
// in shared sticky folders applied to every link on the way. Throws a
// Refusal.
Target resolve(const QByteArray &path)
{
    Target target;
    if ((target.stream = streamByName(path)) >= 0)
        return target;

    Descriptor folder(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    QByteArray folderPath = path.startsWith('/') ? QByteArray("/") : workingFolder();
    QByteArrayList pending = partsOf(path, folder, folderPath);
    int links = 0;
    while (!pending.isEmpty()) {
        if (!folder.isValid())
            throw Refusal(errno);
        const QByteArray part = pending.takeFirst();
        const bool last = pending.isEmpty();
        const Refusal isFolder{EISDIR, QStringLiteral("Filename refers to a directory")};
        if (part.isEmpty() || part == ".") {
            if (last)
                throw isFolder;
            continue;
        }
        if (part == "..") {
            folder = Descriptor(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            folderPath = parentOf(folderPath);
            if (last)
                throw isFolder;
            continue;
        }
        struct stat st;
        if (::fstatat(folder.get(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last) {
                target.folder = std::move(folder);
                target.name = part;
                return target;
            }
            throw Refusal(errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > maximumLinks)
                throw Refusal(ELOOP);
            if (const int fd = ownDescriptor(folder.get(), folderPath, part); fd >= 0) {
                if (!last)
                    throw Refusal(ENOTDIR);
                target.stream = fd;
                return target;
            }
            // In a folder that everyone may write to and that has the sticky
            // bit, a link is followed only when it belongs to the follower or
            // to the folder's owner: anyone else may have planted it there.
            struct stat shared;
            if (::fstat(folder.get(), &shared) == 0 && (shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH)
                && st.st_uid != ::geteuid() && st.st_uid != shared.st_uid) {
                throw Refusal(EACCES, QStringLiteral("The link \"%1\" is not followed: it lies in a folder that "
                                                     "everyone may write to (with the sticky bit) and belongs "
                                                     "neither to you nor to the folder's owner")
                                          .arg(FileNames::absoluteName(FileNames::decodeName(joined(folderPath, part)))));
            }
            QByteArray linked(qsizetype(st.st_size) + 1, Qt::Uninitialized);
            for (;;) {
                const ssize_t n = ::readlinkat(folder.get(), part.constData(), linked.data(), size_t(linked.size()));
                if (n < 0)
                    throw Refusal(errno);
                if (n < linked.size()) {
                    linked.truncate(n);
                    break;
                }
                linked.resize(linked.size() * 2);
            }
            if (linked.isEmpty())
                throw Refusal(ENOENT);
            pending = partsOf(linked, folder, folderPath) + pending;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (last)
                throw isFolder;
            Descriptor next(::openat(folder.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.isValid())
                throw Refusal(errno);
            folder = std::move(next);
            folderPath = joined(folderPath, part);
            continue;
        }
        if (!last)
            throw Refusal(ENOTDIR);
        target.folder = std::move(folder);
        target.name = part;
        target.exists = true;
        target.status = st;
        return target;
    }
    throw Refusal(ENOENT);
}

bool isOwnTemporary(QByteArrayView name)
{
    const qsizetype tail = temporaryMark.size() + randomLength;
    if (name.size() < 2 + tail || !name.startsWith('.'))
        return false;
    const QByteArrayView random = name.last(randomLength);
    return name.sliced(name.size() - tail, temporaryMark.size()) == temporaryMark
        && std::all_of(random.begin(), random.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// Removes what killed saves left in the folder: our temporaries, owned by
// this user, not written to for a while and held by no running save (each
// save holds a lock on its temporary while it lives).
void removeStaleTemporaries(int listing)
{
    DIR *dir = ::fdopendir(::fcntl(listing, F_DUPFD_CLOEXEC, 0));
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isOwnTemporary(QByteArrayView(entry->d_name)))
            continue;
        Descriptor file(::openat(listing, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (!file.isValid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || st.st_nlink != 1 || now - st.st_mtime < staleAfterSeconds)
            continue;
        // Where the file system has no such locks, the age alone decides.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        struct stat again;
        if (::fstatat(listing, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev
            && again.st_ino == st.st_ino)
            ::unlinkat(listing, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new hidden file beside `name`: "." + name + mark + six letters, the name
// cut so that the whole stays within the folder's limit for a name.
Descriptor createHidden(int folder, int listing, const QByteArray &name, QByteArrayView mark, mode_t mode,
                        QByteArray *created)
{
    long nameMax = ::fpathconf(listing >= 0 ? listing : folder, _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = 255;
    const qsizetype room = qsizetype(nameMax) - 1 - mark.size() - randomLength;
    const QByteArray stem = '.' + name.left(std::max<qsizetype>(room, 1)) + mark.toByteArray();
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = stem;
        for (int i = 0; i < randomLength; ++i)
            candidate += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        Descriptor fd(::openat(folder, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.isValid()) {
            *created = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return Descriptor();
}

bool writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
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
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<qint64>(copyChunk, size - done)), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        if (!writeAll(to, buffer.constData(), n, done))
            return false;
        done += n;
    }
    return true;
}

// The extended attributes' names; false when they cannot be listed (a file
// system without them has none, which is no failure).
bool attributeNames(int fd, QByteArrayList *names)
{
    names->clear();
    QByteArray list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        list.resize(size);
        const ssize_t n = size ? ::flistxattr(fd, list.data(), size_t(size)) : 0;
        if (n >= 0) {
            list.truncate(n);
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    for (const QByteArray &name : list.split('\0')) {
        if (!name.isEmpty())
            names->append(name);
    }
    return true;
}

// Gives `to` exactly the extended attributes of `from`: POSIX ACLs are two
// of them (system.posix_acl_access and _default), so they come along, and
// one that the folder's default ACL gave the new file goes.
bool copyAttributes(int from, int to)
{
    QByteArrayList wanted;
    QByteArrayList present;
    if (!attributeNames(from, &wanted) || !attributeNames(to, &present))
        return false;
    for (const QByteArray &name : std::as_const(present)) {
        if (!wanted.contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    for (const QByteArray &name : std::as_const(wanted)) {
        QByteArray value;
        for (;;) {
            const ssize_t size = ::fgetxattr(from, name.constData(), nullptr, 0);
            if (size < 0)
                return false;
            value.resize(size);
            const ssize_t n = size ? ::fgetxattr(from, name.constData(), value.data(), size_t(size)) : 0;
            if (n >= 0) {
                value.truncate(n);
                break;
            }
            if (errno != ERANGE)
                return false;
        }
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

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
    Target target;
    try {
        target = resolve(FileNames::encodeName(fileName));
    } catch (const Refusal &refusal) {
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
    if (m_listing >= 0)
        removeStaleTemporaries(m_listing);
    createTemporary(target.exists);
}

AtomicFile::~AtomicFile()
{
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

void AtomicFile::createTemporary(bool targetExists)
{
    // A new file starts as any new file would (the umask, the folder's
    // default ACL); a replacement starts private and gets the old file's
    // attributes on commit.
    Descriptor fd = createHidden(m_folder, m_listing, m_name, temporaryMark, targetExists ? 0600 : 0666, &m_temporary);
    if (!fd.isValid())
        failCreate(errno);
    // Held while the save lives, so that another save's clean-up passes it.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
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
}

bool AtomicFile::keepAttributes()
{
    Descriptor original(::openat(m_folder, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat old;
    if (!original.isValid() || ::fstat(original.get(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink > 1)
        return false;
    struct stat made;
    if (::fstat(m_fd, &made) != 0)
        return false;
    // Owner first: a change of owner clears the set-user-ID bits that the
    // mode then puts back.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(m_fd, old.st_uid, old.st_gid) != 0)
        return false;
    // Attributes before the mode: an access ACL sets the group bits, which
    // the old mode then sets as they were.
    if (!copyAttributes(original.get(), m_fd) || ::fchmod(m_fd, old.st_mode & 07777) != 0)
        return false;
    // The system may drop a bit quietly (set-group-ID for a group the user
    // is not in): only an exact copy counts.
    return ::fstat(m_fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid
        && (made.st_mode & 07777) == (old.st_mode & 07777);
}

void AtomicFile::writeInPlace()
{
    Descriptor target(::openat(m_folder, m_name.constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat old;
    if (!target.isValid() || ::fstat(target.get(), &old) != 0)
        failCreate(errno);
    // Make sure the new content fits before the file changes: its blocks
    // are reserved (where the file system can), so no write below runs out
    // of room.
    if (m_written > old.st_size && ::fallocate(target.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(m_written)) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        failWrite(errno);
    // A copy of the old content, put back should any write below fail. It
    // is never taken for a stale temporary: after a crash it may be the
    // only copy of the old file.
    QByteArray backupName;
    Descriptor backup = createHidden(m_folder, m_listing, m_name, backupMark, 0600, &backupName);
    if (!backup.isValid())
        failWrite(errno);
    if (!copyContent(target.get(), backup.get(), old.st_size) || ::fsync(backup.get()) != 0) {
        const int error = errno;
        ::unlinkat(m_folder, backupName.constData(), 0);
        failWrite(error);
    }
    if (!copyContent(m_fd, target.get(), m_written) || ::ftruncate(target.get(), off_t(m_written)) != 0
        || ::fsync(target.get()) != 0) {
        const int error = errno;
        const bool restored = copyContent(backup.get(), target.get(), old.st_size)
            && ::ftruncate(target.get(), old.st_size) == 0 && ::fsync(target.get()) == 0;
        if (restored)
            ::unlinkat(m_folder, backupName.constData(), 0);
        failWrite(error);
    }
    ::unlinkat(m_folder, backupName.constData(), 0);
}

void AtomicFile::commit()
{
    if (m_mode != Mode::Replace)
        return; // every byte went out with its write

    struct stat now;
    const bool replacing = ::fstatat(m_folder, m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode);
    if (replacing && !keepAttributes()) {
        writeInPlace();
    } else {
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
        return resolve(FileNames::encodeName(fileName)).stream;
    } catch (const Refusal &) {
        return -1;
    }
}
