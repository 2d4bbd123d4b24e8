#pragma once

#include "LineFields.h"
#include "VelkaroError.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <sys/resource.h>

// A temporary folder for one test. It also holds the user's configuration
// folder ($XDG_CONFIG_HOME is its "config" while the folder lives), so no
// test reaches the real home folder; the earlier value comes back after.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    QString path(const QString &name = QString()) const;
    QString configHome() const { return path(QStringLiteral("config")); }

    // Writes the file (and the folders it needs) and returns its full name;
    // a file that cannot be written ends the test run.
    QString write(const QString &name, const QByteArray &bytes) const;
    // The whole content, or "<missing>" when it cannot be read.
    static QByteArray read(const QString &fileName);

private:
    QTemporaryDir m_dir;
    QByteArray m_savedConfigHome;
    bool m_hadConfigHome;
};

// The message of the VelkaroError that `f` raises, or an empty text.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VelkaroError &e) {
        return e.message();
    }
    return QString();
}

// The fields that a line splits into, as strings.
inline QStringList fieldsOf(const QString &line)
{
    LineFields fields;
    fields.split(line);
    QStringList out;
    for (qsizetype i = 0; i < fields.count(); ++i)
        out.append(fields.at(i).toString());
    return out;
}

// What a finished child process gave: its exit code (-1 when it did not end
// normally within the time) and its two output streams.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Whether the tests run under AddressSanitizer or ThreadSanitizer, neither
// of which can start under a memory limit.
inline bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Waits for the started `process` and collects what it gave.
// By default it waits as long as the process runs: a loaded machine makes a
// test slower, never failed (ctest's own timeout still ends a hung one).
Run finish(QProcess &process, int timeoutMs = -1);

// How a program is started beyond its arguments.
struct Setup
{
    QString workingDirectory;
    QString inputFile;      // standard input read from this file (`< FILE`)
    QByteArray inputBytes;  // written to standard input through a pipe when not null
    QString outputFile;     // standard output into this file, emptied first (`> FILE`)
    QString appendStdoutTo; // standard output appended to this file (`>> FILE`)
    QString appendStderrTo;
    int limit = -1; // a resource limit of the child (RLIMIT_...), at `limitValue`
    rlim_t limitValue = 0;
    bool throughShell = false; // the arguments are one sh command line, "$CLI" the program
};

// A setup that only starts the program in `folder`.
inline Setup workingIn(const QString &folder)
{
    Setup setup;
    setup.workingDirectory = folder;
    return setup;
}

// Runs `program` and waits for it (see finish).
Run runProgram(const QString &program, const QStringList &arguments, const Setup &setup = {});
// Runs the velkaro-cli that was built with the tests.
Run velkaroCli(const QStringList &arguments, const Setup &setup = {});

// The full name of a file below tests/testdata ("names/corrected.txt"); a
// missing one ends the run.
QString fixture(const QString &name);
// Its content.
QByteArray fixtureBytes(const QString &name);

// Every file and folder in `folder` (and with Recurse::Yes below it) by its
// name relative to `folder`, with its content ("<dir>" for a folder): to
// show that nothing was created, changed or left behind.
enum class Recurse { No, Yes };
QMap<QString, QByteArray> snapshot(const QString &folder, Recurse recurse);
