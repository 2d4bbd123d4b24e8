#pragma once

#include "Descriptor.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The hidden files a save makes beside the file it saves, and the clean-up
// of those that a killed save left:
//
// - the temporary that becomes the file: ".NAME.velkaro-XXXXXX";
// - for a save in place, the copy of the old content: named
//   ".NAME.velkaro-partial-XXXXXX" while it is being written, and renamed
//   ".NAME.velkaro-backup-XXXXXX" once it is whole and on disk, so that a
//   copy cut short by a kill is never taken for the old content.
//
// Each is locked by its save while the save lives and, where the file system
// takes extended attributes, carries the mark "user.velkaro.save". The
// clean-up takes only what is plainly ours: one of those name forms, owned
// by this user, one link, held by no save, and marked (where the file
// system has no such attributes, the name alone decides). It never touches
// a file this process reads (see protect()). Temporaries go once not
// written to for ten minutes; a partial copy goes as soon as no save holds
// it; a whole backup stays, since it may be the only copy of the old
// content, and is reported by the next save of its file.
//
// A folder is looked through once per process: a run saving many files into
// a large folder lists it once, not once per file.
class SideFiles
{
public:
    enum class Kind { Temporary, PartialBackup, Backup };

    // A new side file of `kind` for `name` in `folder` (O_PATH; `listing`,
    // the same folder opened for reading, or -1), created, locked and
    // marked; its name in *created. Invalid, with errno, on failure.
    static Descriptor create(int folder, int listing, const QByteArray &name, Kind kind, mode_t mode,
                             QByteArray *created);

    // Renames a whole partial copy to its backup name; false with errno.
    static bool completeBackup(int folder, const QByteArray &partial, QByteArray *backup);

    // Takes the mark off a temporary that becomes a new file.
    static void unmark(int fd);

    // Removes the stale side files of the folder open as `listing`, the
    // first time this process asks for that folder.
    static void sweepOnce(int listing);

    // A whole backup of `name` that an earlier, interrupted save left in
    // the folder (found by its sweep, or left by this process), or empty.
    static QByteArray leftBackupOf(int listing, const QByteArray &name);
    // Notes a backup that a failing save leaves for the user.
    static void noteLeftBackup(int listing, const QByteArray &backup);

    // Keeps a file this process reads out of every clean-up, whatever its
    // name: by its identity, so that any name of it counts.
    static void protect(const QString &fileName);
    static void protect(dev_t device, ino_t inode);

    // Forgets which folders were looked through (for tests that save into
    // one folder more than once).
    static void forgetSweeps();
};
