#include "AtomicFile.h"

#include "VelkaroError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

AtomicFile::AtomicFile(const QString &fileName, WriteFailure writeFailure)
    : m_fileName(fileName)
    , m_writeFailure(writeFailure)
{
    const QFileInfo target(fileName);
    const bool replaceWhole = !target.exists() || target.isFile() || target.isDir();
    if (replaceWhole)
        m_file = std::make_unique<QSaveFile>(fileName);
    else
        m_file = std::make_unique<QFile>(fileName);
    // Unbuffered: Qt 6.4's QSaveFile only notices a failing write that goes
    // through its own write, not one of its buffer's flush on commit, and
    // would then put a short or empty file in the old one's place.
    if (fileName.isEmpty())
        throw VelkaroError::cannotCreate(fileName, QStringLiteral("No such file or directory"));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw VelkaroError::cannotCreate(fileName, m_file->errorString());
}

AtomicFile::~AtomicFile() = default;

void AtomicFile::failWrite() const
{
    if (m_writeFailure == WriteFailure::CannotCreate)
        throw VelkaroError::cannotCreate(m_fileName, m_file->errorString());
    throw VelkaroError::streamWriteError();
}

void AtomicFile::write(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 n = m_file->write(bytes.data(), bytes.size());
        if (n <= 0)
            failWrite();
        bytes = bytes.sliced(n);
    }
}

void AtomicFile::commit()
{
    if (auto *saveFile = dynamic_cast<QSaveFile *>(m_file.get())) {
        if (!saveFile->commit())
            failWrite();
    } else if (!m_file->flush()) {
        failWrite();
    }
}
