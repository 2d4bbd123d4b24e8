/*
 * Supports the tests with a temporary folder, child processes and snapshots of a folder. A
 * TempFolder redirects XDG_CONFIG_HOME while it lives, and a child process started meanwhile
 * inherits that value. runProgram turns a Setup into QProcess settings before the start, feeds the
 * input bytes and lets finish collect the result. Failed preparation ends the run through qFatal,
 * while an unreadable file or an abnormal exit comes back as a value for the test to judge.
 */
#include "TestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>
#include <QtGlobal>

// The initialisers read the earlier value before the body overwrites it. Whether it was set is
// kept apart, since qgetenv gives an empty array both for an unset and for an empty variable.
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
    // An absolute name is taken as it is, so a test can also write outside this folder.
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
    // After a timeout or a crash the defaults stay: exit code -1 and no output.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

Run runProgram(const QString &program, const QStringList &arguments, const Setup &setup)
{
    QProcess process;
    if (!setup.workingDirectory.isEmpty())
        process.setWorkingDirectory(setup.workingDirectory);
    if (!setup.inputFile.isEmpty())
        process.setStandardInputFile(setup.inputFile);
    if (!setup.outputFile.isEmpty())
        process.setStandardOutputFile(setup.outputFile);
    if (!setup.appendStdoutTo.isEmpty())
        process.setStandardOutputFile(setup.appendStdoutTo, QIODevice::Append);
    if (!setup.appendStderrTo.isEmpty())
        process.setStandardErrorFile(setup.appendStderrTo, QIODevice::Append);
    if (setup.limit >= 0) {
        // Runs in the child between fork and exec, so the limit binds the program and not the
        // tests.
        process.setChildProcessModifier([&setup] {
            const struct rlimit limit = {setup.limitValue, setup.limitValue};
            setrlimit(setup.limit, &limit);
        });
    }
    if (setup.throughShell) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CLI"), program);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c")} + arguments);
    } else {
        process.start(program, arguments);
    }
    // Null means no input was asked for; bytes that are empty but not null still close the pipe,
    // so the child sees the end of its input at once.
    if (!setup.inputBytes.isNull()) {
        process.write(setup.inputBytes);
        process.closeWriteChannel();
    }
    // No time limit: a loaded machine may take minutes, and every input
    // the tests give is bounded, so every run ends.
    return finish(process);
}

Run velkaroCli(const QStringList &arguments, const Setup &setup)
{
    return runProgram(QStringLiteral(VELKARO_CLI), arguments, setup);
}

QString fixture(const QString &name)
{
    const QString path = QFINDTESTDATA(QStringLiteral("testdata/") + name);
    if (path.isEmpty())
        qFatal("missing test fixture %s", qPrintable(name));
    return path;
}

QByteArray fixtureBytes(const QString &name)
{
    return TempFolder::read(fixture(name));
}

QMap<QString, QByteArray> snapshot(const QString &folder, Recurse recurse)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    recurse == Recurse::Yes ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString name = it.next();
        // A folder gets a marker, so that an empty one that was created shows up too.
        files.insert(dir.relativeFilePath(name), it.fileInfo().isDir() ? QByteArray("<dir>") : TempFolder::read(name));
    }
    return files;
}
