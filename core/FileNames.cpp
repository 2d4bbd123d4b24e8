/*
 * Answers questions about file and folder names through Qt, keeping no state and changing nothing
 * on disk.
 */
#include "FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace FileNames {

bool fileExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QFileInfo info(name);
    // A device or a pipe passes too, while a link whose target is gone does not.
    return info.exists() && !info.isDir();
}

bool directoryExists(const QString &name)
{
    return !name.isEmpty() && QFileInfo(name).isDir();
}

QString includeTrailingPathDelimiter(const QString &text)
{
    if (text.endsWith(pathDelimiter))
        return text;
    return text + pathDelimiter;
}

QString absoluteName(const QString &name)
{
    // Qt would turn an empty name into the working directory's own path.
    if (name.isEmpty())
        return name;
    return QDir::current().absoluteFilePath(name);
}

QString homePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString dialogStartFolder(const QString &initialDir)
{
    QString dir = initialDir;
    if (dir.size() > 1 && dir.endsWith(pathDelimiter))
        dir.chop(1);
    return directoryExists(dir) ? dir : QString();
}

} // namespace FileNames
