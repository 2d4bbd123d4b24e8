#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

// A broken expectation is a finding: say what broke and abort, so libFuzzer
// keeps the input that did it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace FuzzSupport {

// The folder for the files the targets write: every input goes to a file
// first, since the program only reads files. run_fuzz.sh points
// VELKARO_FUZZ_SCRATCH at a folder on a memory file system and removes it.
inline QString scratchFolder()
{
    static const QString folder = [] {
        QString path = qEnvironmentVariable("VELKARO_FUZZ_SCRATCH");
        if (path.isEmpty())
            path = QDir::tempPath() + QStringLiteral("/velkaro-fuzz");
        // The process id padded to one width: a path whose length changed
        // from run to run would take other branches in the string code and
        // make a fixed-seed round cover different edges each time.
        path += QStringLiteral("/%1").arg(getpid(), 10, 10, QLatin1Char('0'));
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

inline QString writeScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// An input of two files, "\xFF\xFF\xFF" between them; without that divider
// the whole input is the second file and the first is `fallback`.
struct TwoFiles
{
    QByteArray first;
    QByteArray second;
};
inline TwoFiles splitInTwo(const QByteArray &input, const QByteArray &fallback)
{
    const qsizetype divider = input.indexOf("\xFF\xFF\xFF");
    if (divider < 0)
        return {fallback, input};
    return {input.left(divider), input.mid(divider + 3)};
}

} // namespace FuzzSupport
