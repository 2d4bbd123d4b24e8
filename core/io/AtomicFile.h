#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class BackgroundSync;

// The one way Velkaro writes a file. What a save guarantees:
//
// - The new content goes into a hidden temporary beside the file
//   (".NAME.velkaro-XXXXXX") and replaces the file only once it is complete
//   and on disk, so a failing write (a full disk, a killed process, a file
//   size limit) leaves the old file as it was.
// - The replacement keeps the old file's owner and group (where the process
//   may set them), its exact mode and its extended attributes, ACLs among
//   them. Where they cannot all be kept, or the file has a second name (a
//   hard link), the new content is written into the existing file instead,
//   after it has proved to fit and after a backup copy that is put back on
//   any failure.
// - A link is saved through, to the file it names, except for a link in a
//   folder that everyone may write to and that has the sticky bit (/tmp),
//   when it belongs neither to the user nor to the folder's owner: the
//   kernel refuses such links to the shell (fs.protected_symlinks), and so
//   does this writer, which follows links itself.
// - The caller's streams (/dev/stdout, /dev/stderr, /dev/fd/N,
//   /proc/self/fd/N, or a link to one) are written to directly, as a shell's
//   redirection would, and so are devices and pipes: replacing them would
//   replace what they point to.
// - Temporaries that a killed save left in the folder are removed at the
//   first save there (see SideFiles), and only those.
// - A save over a file whose earlier save in place was interrupted, leaving
//   the old content in a backup, is refused with the backup's name, until
//   the user has moved or removed it.
//
// The parts: PathWalk (where a name leads, and the sticky folders' rules),
// FileAttributes (what a replacement keeps), InPlaceWrite (the save into the
// file itself) and SideFiles (the temporaries and backups beside the file).
//
// Failures raise the file messages of VelkaroError: "Cannot create file ..."
// with the system's reason when the file cannot be created or put in place,
// and for a failing write either "Stream write error" (transcripts and word
// lists) or "Cannot create file ..." with the system's reason (the
// settings), as `writeFailure` says.
//
// Hand-written on POSIX calls: QSaveFile (which this replaced) can keep
// neither the owner, the extended attributes nor the hard links of the file
// it replaces, follows every link, and names its temporary after the file,
// so that a name of 249 bytes or more can never be replaced.
class AtomicFile
{
public:
    enum class WriteFailure { StreamWriteError, CannotCreate };

    AtomicFile(const QString &fileName, WriteFailure writeFailure);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    void write(QByteArrayView bytes);
    // Puts the new content in the old file's place; without it, nothing of
    // the file changes.
    void commit();

    // Whether a save waits until its content and the rename are on disk, so
    // that it survives a power cut (the default). Without, a save is still
    // whole or absent after the process is killed, but a power cut soon
    // after it may leave the old file, or an empty one on some filesystems.
    // Set before any save starts; for batch runs that can redo their work.
    static void setSyncToDisk(bool sync);

    // The caller's descriptor that the name stands for (1 for /dev/stdout,
    // N for /dev/fd/N, ...), also through links; -1 for any other name.
    static int streamDescriptor(const QString &fileName);

private:
    enum class Mode { Stream, Direct, Replace };

    [[noreturn]] void failWrite(int error) const;
    [[noreturn]] void failCreate(int error) const;
    [[noreturn]] void failWithBackup(int error, const QByteArray &backup) const;
    void createTemporary(bool targetExists);
    bool keepAttributes();
    void writeInPlace();
    // Has what was written so far synced behind the writing.
    void startWritingOut();

    QString m_fileName;
    WriteFailure m_writeFailure;
    Mode m_mode = Mode::Replace;
    int m_fd = -1;        // what write() writes to: the stream, the device or the temporary
    int m_folder = -1;    // the folder that holds the file (Replace), opened for its path only
    int m_listing = -1;   // the same folder opened for reading, or -1 when it cannot be
    QByteArray m_name;    // the file's name in that folder
    QByteArray m_folderPath; // the folder's absolute name, for messages
    QByteArray m_temporary; // the temporary's name while it exists
    qint64 m_written = 0;
    qint64 m_writingOutFrom = 0; // the first byte the disk was not yet asked to write
    std::unique_ptr<BackgroundSync> m_sync; // a durable save's syncs behind the writing
};
