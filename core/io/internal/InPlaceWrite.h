#pragma once

#include <QByteArray>

// The save of a file that no replacement can stand in for: one with a
// second name (a hard link), or whose owner, mode or attributes a new file
// cannot be given. The new content is written into the existing file:
//
// - first the room it needs is reserved, so that a full disk is found before
//   anything changes;
// - then the old content is copied to a backup beside the file (see
//   SideFiles: a copy cut short has a name of its own) and put on disk;
// - then the new content goes in. Should that fail, the backup is written
//   back; where that fails too and the file has no other name, the backup
//   is renamed into its place. Only when neither can be done does the file
//   stay part new, part old, and the backup stays, named in the failure.
//
// On every failure the file is cut back to its old size, which also gives
// back the reserved room.
class InPlaceWrite
{
public:
    struct Failure
    {
        int error;
        bool opening = false;  // the file itself could not be opened
        QByteArray backupLeft; // the backup that holds the old content, when it had to stay
    };

    // Writes the first `size` bytes of `from` into `name` in `folder`
    // (O_PATH; `listing`, the same folder opened for reading, or -1).
    // Throws a Failure.
    static void write(int folder, int listing, const QByteArray &name, int from, qint64 size);
};
