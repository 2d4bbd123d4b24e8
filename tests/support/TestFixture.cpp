#include "TestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

TempFolder::TempFolder()
    : m_savedConfigHome(qgetenv("XDG_CONFIG_HOME"))
    , m_hadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
}

TempFolder::~TempFolder()
{
    // A newer folder may have taken over already (a fixture replaced by the
    // next test's): then its value stays.
    if (qgetenv("XDG_CONFIG_HOME") != QFile::encodeName(configHome()))
        return;
    if (m_hadConfigHome)
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TempFolder::path(const QString &name) const
{
    return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
}

QString TempFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString fileName = QDir::isAbsolutePath(name) ? name : path(name);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(fileName));
    return fileName;
}

QByteArray TempFolder::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

Run finish(QProcess &process, int timeoutMs)
{
    Run run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
