#pragma once

#include "RecordingDisplay.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A temporary folder that also serves as the configuration folder, so no test
// reaches the real home folder, with helpers to write and read files in it.
class TempFolder
{
public:
    TempFolder();

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const;
    static QByteArray read(const QString &fileName);

private:
    QTemporaryDir m_dir;
};
