/*
 * Gives a test a throwaway folder, points XDG_CONFIG_HOME into it for the whole process, and
 * writes and reads files there.
 */
#include "LogicFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

TempFolder::TempFolder()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
}

QString TempFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString fileName = path(name);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    // A short write counts as a failure too, so no test goes on with a truncated input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(fileName));
    return fileName;
}

QByteArray TempFolder::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<cannot read>");
    return file.readAll();
}
