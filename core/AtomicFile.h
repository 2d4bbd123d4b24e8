#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

class QFileDevice;

// The one way Velkaro writes a file: the new content goes beside the old
// file and replaces it only once it is complete, so a failing write (a full
// disk, a killed process) leaves the old file as it was. A device or a pipe
// (say /dev/stdout) cannot be replaced that way and is written to directly.
//
// Failures raise the file messages of VelkaroError: "Cannot create file ..."
// when the file cannot be created, and for a failing write either "Stream
// write error" (transcripts and word lists) or "Cannot create file ..." with
// the system's reason (the settings), as `writeFailure` says.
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

private:
    [[noreturn]] void failWrite() const;

    QString m_fileName;
    WriteFailure m_writeFailure;
    std::unique_ptr<QFileDevice> m_file;
};
