/*
 * Names, creates, finds and clears away the hidden files a save keeps beside its target:
 * temporaries, partial backups and whole backups. A new file gets a name built from the target's
 * name, a mark and random letters, then a lock and an extended attribute. The sweep reads name,
 * attribute and lock back to tell dead files, which it unlinks, from whole backups, which it only
 * records. The lookup for a left backup searches that record and not the folder, so the sweep has
 * to come first. The records last as long as the process, and one mutex guards them.
 */
#include "SideFiles.h"

#include "FileNames.h"

#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView temporaryMark = ".velkaro-";
constexpr QByteArrayView partialMark = ".velkaro-partial-";
constexpr QByteArrayView backupMark = ".velkaro-backup-";
constexpr int randomLength = 6;
// What sets our side files apart from any file that merely has their form
// of name.
constexpr char markName[] = "user.velkaro.save";
// A temporary that no save holds is left alone this long after its last
// write, where it carries no mark: the moments between its creation and its
// lock.
constexpr time_t staleAfterSeconds = 600;

// Device and inode together, since inode numbers repeat from one file system to the next; a folder
// reached by two names still counts as one.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

size_t qHash(const FileId &id, size_t seed = 0)
{
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

// What this process knows of folders and files, shared by every save (the
// passes of --jobs save from several threads).
struct Records
{
    QMutex mutex;
    QSet<FileId> swept;
    QSet<FileId> protectedFiles;
    QHash<FileId, QByteArrayList> leftBackups; // by folder
};

Records &records()
{
    static Records r;
    return r;
}

bool idOf(int fd, FileId *id)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

QByteArrayView markOf(SideFiles::Kind kind)
{
    switch (kind) {
    case SideFiles::Kind::PartialBackup: return partialMark;
    case SideFiles::Kind::Backup: return backupMark;
    default: return temporaryMark;
    }
}

long nameMaxOf(int fd)
{
    const long nameMax = ::fpathconf(fd, _PC_NAME_MAX);
    // fpathconf gives -1 both for an error and for no limit; either way 255 is assumed.
    return nameMax > 0 ? nameMax : 255;
}

// "." + as much of the name as leaves room for the mark and the letters;
// a backup's partial and whole names share one stem.
QByteArray stemOf(int folder, const QByteArray &name, SideFiles::Kind kind)
{
    // Both backup kinds are measured with the longer partial mark. With a limit of 255, a
    // temporary keeps 255 - 1 - 9 - 6 = 239 bytes of the name and a backup 255 - 1 - 17 - 6 = 231,
    // so completing a backup never has to cut the stem again.
    const qsizetype markLength = kind == SideFiles::Kind::Temporary ? temporaryMark.size() : partialMark.size();
    const qsizetype room = qsizetype(nameMaxOf(folder)) - 1 - markLength - randomLength;
    return '.' + name.left(std::max<qsizetype>(room, 1));
}

bool isRandomPart(QByteArrayView random)
{
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Which of our name forms `name` has, if any.
std::optional<SideFiles::Kind> kindByName(QByteArrayView name)
{
    // The shortest name accepted is a dot, one byte of the file's name, the temporary mark and the
    // random part: 2 + 9 + 6 = 17 bytes.
    if (!name.startsWith('.') || name.size() < 2 + temporaryMark.size() + randomLength
        || !isRandomPart(name.last(randomLength)))
        return std::nullopt;
    const QByteArrayView rest = name.first(name.size() - randomLength);
    for (SideFiles::Kind kind : {SideFiles::Kind::PartialBackup, SideFiles::Kind::Backup, SideFiles::Kind::Temporary}) {
        const QByteArrayView mark = markOf(kind);
        if (rest.size() >= 2 + mark.size() && rest.endsWith(mark))
            return kind;
    }
    return std::nullopt;
}

enum class Mark { Ours, NotOurs, NoMarks };

Mark markOn(int fd)
{
    char value[8];
    // The attribute's presence decides, not its value. ENOTSUP means the file system cannot hold
    // one, so the sweep must judge by age; any other failure counts as not ours, and the file
    // stays.
    if (::fgetxattr(fd, markName, value, sizeof value) >= 0)
        return Mark::Ours;
    return errno == ENOTSUP ? Mark::NoMarks : Mark::NotOurs;
}

} // namespace

Descriptor SideFiles::create(int folder, int listing, const QByteArray &name, Kind kind, mode_t mode,
                             QByteArray *created)
{
    // leftBackupOf measures the name limit through the listing as well, so both cut a long name at
    // the same byte.
    const QByteArray stem = stemOf(listing >= 0 ? listing : folder, name, kind) + markOf(kind).toByteArray();
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = stem;
        for (int i = 0; i < randomLength; ++i)
            candidate += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        Descriptor fd(::openat(folder, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.isValid()) {
            // The lock first, then the mark: a marked file that no save
            // holds is one whose save has ended.
            ::flock(fd.get(), LOCK_EX | LOCK_NB);
            ::fsetxattr(fd.get(), markName, "1", 1, 0);
            *created = candidate;
            return fd;
        }
        // Only a name already taken is worth another set of letters; for other errors the invalid
        // descriptor goes back with errno still holding the reason.
        if (errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return Descriptor();
}

bool SideFiles::completeBackup(int folder, const QByteArray &partial, QByteArray *backup)
{
    // Only the mark changes: ".a.txt.velkaro-partial-Ab3xYz" becomes
    // ".a.txt.velkaro-backup-Ab3xYz". The partial name must come from create, as the cut goes by
    // length alone.
    const QByteArray name = partial.first(partial.size() - randomLength - partialMark.size()) + backupMark.toByteArray()
        + partial.last(randomLength);
    if (::renameat(folder, partial.constData(), folder, name.constData()) != 0)
        return false;
    *backup = name;
    return true;
}

// Once the attribute is gone, a sweep takes the file for a stranger's and passes it by, whatever
// its name or age.
void SideFiles::unmark(int fd)
{
    ::fremovexattr(fd, markName);
}

void SideFiles::sweepOnce(int listing)
{
    FileId folderId;
    if (!idOf(listing, &folderId))
        return;
    Records &r = records();
    QSet<FileId> protectedFiles;
    {
        const QMutexLocker lock(&r.mutex);
        if (r.swept.contains(folderId))
            return;
        // Entered before the folder is read, so a second thread saving here does not sweep it too.
        // The protected set is copied so that the mutex is not held during the file calls below.
        r.swept.insert(folderId);
        protectedFiles = r.protectedFiles;
    }
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's listing
    // stays open.
    DIR *dir = ::fdopendir(::fcntl(listing, F_DUPFD_CLOEXEC, 0));
    if (!dir)
        return;
    QByteArrayList left;
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        const std::optional<Kind> kind = kindByName(QByteArrayView(entry->d_name));
        if (!kind)
            continue;
        // O_NONBLOCK keeps a pipe with a matching name from stalling the sweep, and O_NOFOLLOW
        // makes the open fail on a link.
        Descriptor file(::openat(listing, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (!file.isValid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || st.st_nlink != 1 || protectedFiles.contains({st.st_dev, st.st_ino}))
            continue;
        const Mark mark = markOn(file.get());
        if (mark == Mark::NotOurs)
            continue;
        // flock belongs to the open file, not the process, so this also notices a save in another
        // thread. The lock taken here ends when the descriptor closes.
        const bool lockable = ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
        if (!lockable && errno == EWOULDBLOCK)
            continue; // a running save holds it
        if (*kind == Kind::Backup) {
            left.append(QByteArray(entry->d_name));
            continue;
        }
        // Where there are no marks, or no locks, the age decides.
        const bool dead = (*kind == Kind::PartialBackup && mark == Mark::Ours && lockable)
            || now - st.st_mtime >= staleAfterSeconds;
        if (!dead)
            continue;
        struct stat again;
        // The name may have been renamed or reused since it was opened; it is unlinked only if it
        // still leads to the inode examined above.
        if (::fstatat(listing, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev
            && again.st_ino == st.st_ino)
            ::unlinkat(listing, entry->d_name, 0);
    }
    ::closedir(dir);
    if (!left.isEmpty()) {
        const QMutexLocker lock(&r.mutex);
        r.leftBackups[folderId] += left;
    }
}

QByteArray SideFiles::leftBackupOf(int listing, const QByteArray &name)
{
    FileId folderId;
    if (!idOf(listing, &folderId))
        return QByteArray();
    const QByteArray prefix = stemOf(listing, name, Kind::Backup) + backupMark.toByteArray();
    Records &r = records();
    const QMutexLocker lock(&r.mutex);
    QByteArrayList &left = r.leftBackups[folderId];
    for (qsizetype i = 0; i < left.size(); ++i) {
        const QByteArray &backup = left.at(i);
        // The exact length keeps out backups of files whose longer names merely begin with the
        // same bytes.
        if (backup.size() != prefix.size() + randomLength || !backup.startsWith(prefix))
            continue;
        struct stat st;
        if (::fstatat(listing, backup.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return backup;
        left.removeAt(i--); // the user has dealt with it
    }
    return QByteArray();
}

void SideFiles::noteLeftBackup(int listing, const QByteArray &backup)
{
    FileId folderId;
    if (!idOf(listing, &folderId))
        return;
    Records &r = records();
    const QMutexLocker lock(&r.mutex);
    r.leftBackups[folderId].append(backup);
}

// Follows links, so the file a link leads to is protected. A name that does not exist yet is
// passed over silently, and a sweep already under way keeps its earlier copy of the set.
void SideFiles::protect(const QString &fileName)
{
    struct stat st;
    if (!fileName.isEmpty() && ::stat(FileNames::encodeName(fileName).constData(), &st) == 0)
        protect(st.st_dev, st.st_ino);
}

void SideFiles::protect(dev_t device, ino_t inode)
{
    Records &r = records();
    const QMutexLocker lock(&r.mutex);
    r.protectedFiles.insert({device, inode});
}

// Protected files and recorded backups stay. A later sweep may record a backup twice, which is
// harmless: leftBackupOf drops entries whose file is gone.
void SideFiles::forgetSweeps()
{
    Records &r = records();
    const QMutexLocker lock(&r.mutex);
    r.swept.clear();
}
