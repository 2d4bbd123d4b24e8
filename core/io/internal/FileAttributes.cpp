#include "FileAttributes.h"

#include <QByteArrayList>

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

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

// Gives `to` exactly the extended attributes of `from`: one that the
// folder's default ACL gave the new file goes, and so does our own mark.
bool copyExtended(int from, int to)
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

bool FileAttributes::copy(int from, int to)
{
    struct stat old;
    struct stat made;
    if (::fstat(from, &old) != 0 || ::fstat(to, &made) != 0)
        return false;
    // Owner first: a change of owner clears the set-user-ID bits that the
    // mode then puts back.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    // Attributes before the mode: an access ACL sets the group bits, which
    // the old mode then sets as they were.
    if (!copyExtended(from, to) || ::fchmod(to, old.st_mode & 07777) != 0)
        return false;
    // The system may drop a bit quietly (set-group-ID for a group the user
    // is not in): only an exact copy counts.
    return ::fstat(to, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid
        && (made.st_mode & 07777) == (old.st_mode & 07777);
}

bool FileAttributes::remove(int fd, const char *name)
{
    return ::fremovexattr(fd, name) == 0 || errno == ENODATA || errno == ENOTSUP;
}
