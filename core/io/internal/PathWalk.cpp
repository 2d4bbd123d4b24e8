#include "PathWalk.h"

#include "FileNames.h"

#include <QByteArrayList>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int maximumLinks = 40;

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

// Whether `entry` in `folder` may have been planted by a stranger: the
// folder is one everyone may write to, with the sticky bit, and the entry
// belongs neither to this user nor to the folder's owner.
bool planted(int folder, const struct stat &entry)
{
    struct stat shared;
    return ::fstat(folder, &shared) == 0 && (shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH)
        && entry.st_uid != ::geteuid() && entry.st_uid != shared.st_uid;
}

QString plantedReason(const char *what, const QByteArray &path)
{
    return QStringLiteral("The %1 \"%2\" is not %3: it lies in a folder that everyone may write to (with the "
                          "sticky bit) and belongs neither to you nor to the folder's owner")
        .arg(QLatin1StringView(what), FileNames::absoluteName(FileNames::decodeName(path)),
             QLatin1StringView(qstrcmp(what, "link") == 0 ? "followed" : "written"));
}

} // namespace

QByteArray PathWalk::joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

PathWalk::Target PathWalk::resolve(const QByteArray &path)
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
                target.folderPath = folderPath;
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
            if (planted(folder.get(), st))
                throw Refusal(EACCES, plantedReason("link", joined(folderPath, part)));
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
        // The shell's ">" refuses another's file planted there just as it
        // refuses the link; a save, which may write into the file when it
        // cannot replace it, does too.
        if (S_ISREG(st.st_mode) && planted(folder.get(), st))
            throw Refusal(EACCES, plantedReason("file", joined(folderPath, part)));
        target.folder = std::move(folder);
        target.folderPath = folderPath;
        target.name = part;
        target.exists = true;
        target.status = st;
        return target;
    }
    throw Refusal(ENOENT);
}
