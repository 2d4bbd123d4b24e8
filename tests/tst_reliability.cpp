// velkaro-cli where things go wrong around it: writes that fail (made to
// fail at a chosen call by the fault shim, tests/support/FaultShim.cpp),
// closed or full standard streams, too little memory, names that are not
// plain, and outputs that would take the place of the run's inputs.

#include "TestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

// One run of velkaro-cli: its arguments, or a sh command line in which
// "$CLI" is the program; extra environment (the fault shim's settings); a
// resource limit.
struct Call
{
    QStringList arguments;
    QString shell;
    QStringList environment; // NAME=VALUE
    int limit = -1;
    rlim_t limitValue = 0;
};

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

// No time limit: a slow machine takes longer, it does not fail; every input
// here is bounded, so every run ends.
Run cli(const QString &folder, const Call &call)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"CLI"_s, QStringLiteral(VELKARO_CLI));
    for (const QString &setting : call.environment)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    if (!call.environment.isEmpty()) {
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(VELKARO_FAULT_SHIM));
        // A sanitizer build wants its own library first; the shim only
        // passes calls on.
        environment.insert(u"ASAN_OPTIONS"_s, u"verify_asan_link_order=0"_s);
    }
    process.setProcessEnvironment(environment);
    if (call.limit >= 0) {
        const int resource = call.limit;
        const rlim_t value = call.limitValue;
        process.setChildProcessModifier([resource, value] {
            const struct rlimit limit = {value, value};
            setrlimit(resource, &limit);
        });
    }
    if (!call.shell.isEmpty())
        process.start(u"/bin/sh"_s, {u"-c"_s, call.shell});
    else
        process.start(QStringLiteral(VELKARO_CLI), call.arguments);
    return finish(process, -1);
}

void setAge(const QString &file, int seconds)
{
    const time_t then = time(nullptr) - seconds;
    const struct utimbuf times = {then, then};
    QCOMPARE(utime(native(file).constData(), &times), 0);
}

// The mark our side files carry; false where the file system has no user
// attributes.
bool mark(const QString &file)
{
    return setxattr(native(file).constData(), "user.velkaro.save", "1", 1, 0) == 0;
}

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    return names;
}

struct stat statusOf(const QString &file)
{
    struct stat st = {};
    stat(native(file).constData(), &st);
    return st;
}

// A CTM of `lines` lines of about `width` bytes, each holding "utrecht".
QByteArray ctmOf(int lines, int width = 40)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        QByteArray line = "j 1 " + QByteArray::number(i) + " 0.45 utrecht 0.57 ";
        text += line + QByteArray(std::max<int>(1, width - int(line.size()) - 1), 'x') + '\n';
    }
    return text;
}

} // namespace

class TestReliability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void inPlaceFailures_data();
    void inPlaceFailures();
    void leftBackupIsReported();
    void cleanupTakesOnlyItsOwn();
    void writeErrors_data();
    void writeErrors();
    void closedDescriptors_data();
    void closedDescriptors();
    void outOfMemory_data();
    void outOfMemory();
    void diffMatchesGnuDiff_data();
    void diffMatchesGnuDiff();
    void reportKeepsNamesApart();
    void outputsThatAreInputs_data();
    void outputsThatAreInputs();
    void jobsAreBounded();
    void threadsThatCannotStart();
    void syncsBehindTheWriting_data();
    void syncsBehindTheWriting();
    void namesCannotForgeLines();
    void learnToStandardOutput();
    void standardInputByItsName();

private:
    QString path(const QString &name = QString()) const { return m_dir->path(name); }
    QString write(const QString &name, const QByteArray &bytes) const { return m_dir->write(name, bytes); }

    std::unique_ptr<TempFolder> m_dir;
};

void TestReliability::init()
{
    m_dir = std::make_unique<TempFolder>();
    write(u"w.txt"_s, "Utrecht\n");
}

void TestReliability::inPlaceFailures_data()
{
    QTest::addColumn<int>("links");      // names of the output file
    QTest::addColumn<QString>("faults"); // the fault shim's settings, blank-separated
    QTest::addColumn<bool>("restored");  // the file holds its old content whole
    QTest::addColumn<bool>("backupLeft");

    // 3 MiB of old content copied to the backup is pwrite 1 to 3; the new
    // content goes in as pwrite 4 onwards, a MiB each; the put-back follows.
    QTest::addRow("one failed write: the backup is written back")
        << 2 << u"VELKARO_FAIL_PWRITE_AT=5"_s << true << false;
    QTest::addRow("every write fails from the second MiB, one name: the backup takes the file's place")
        << 1 << u"VELKARO_FAIL_PWRITE_FROM=5 VELKARO_FAIL_FCHOWN=1"_s << true << false;
    QTest::addRow("every write fails from the second MiB, two names: the message names the backup")
        << 2 << u"VELKARO_FAIL_PWRITE_FROM=5"_s << false << true;
    QTest::addRow("the backup copy fails") << 2 << u"VELKARO_FAIL_PWRITE_FROM=2"_s << true << false;
}

void TestReliability::inPlaceFailures()
{
    QFETCH(int, links);
    QFETCH(QString, faults);
    QFETCH(bool, restored);
    QFETCH(bool, backupLeft);

    // A file that must be written in place: it has a second name, or (with
    // owner changes refused) its owner cannot be kept by a new file.
    const QByteArray old = ctmOf(3 * 1024 * 1024 / 64, 64);
    const QString out = write(u"out/out.ctm"_s, old);
    if (links == 2)
        QCOMPARE(link(native(out).constData(), native(path(u"other.ctm"_s)).constData()), 0);
    else if (geteuid() == 0)
        QCOMPARE(chown(native(out).constData(), 65534, 65534), 0);
    else
        QSKIP("a file whose owner a new file cannot take needs root");
    write(u"new.ctm"_s, ctmOf(4 * 1024 * 1024 / 64, 64));
    const struct stat before = statusOf(out);

    Call call;
    call.arguments = QStringList{u"-w"_s, u"w.txt"_s, u"--plain"_s, u"-o"_s, out, u"new.ctm"_s};
    call.environment = faults.split(u' ');
    const Run run = cli(path(), call);
    QCOMPARE(run.exitCode, 1);

    const QStringList left = entriesOf(path(u"out"_s));
    const struct stat after = statusOf(out);
    if (restored) {
        QCOMPARE(TempFolder::read(out), old);
        QCOMPARE(left, QStringList{u"out.ctm"_s});
        QCOMPARE(run.err, QByteArray("velkaro-cli: Stream write error.\n"));
    }
    if (backupLeft) {
        QCOMPARE(left.size(), 2);
        const QString backup = left.first();
        QVERIFY2(backup.startsWith(u".out.ctm.velkaro-backup-"_s), qPrintable(backup));
        QCOMPARE(TempFolder::read(path(u"out/"_s) + backup), old);
        QCOMPARE(run.err, "velkaro-cli: Stream write error: the file is left part new, part old; its old content is "
                          "whole in \"" + native(path(u"out/"_s) + backup) + "\"\n");
    }
    // The room reserved for the larger new content is given back.
    QCOMPARE(after.st_size, before.st_size);
    QVERIFY2(after.st_blocks <= before.st_blocks,
             qPrintable(u"%1 blocks became %2"_s.arg(before.st_blocks).arg(after.st_blocks)));
    if (links == 2)
        QCOMPARE(after.st_ino, before.st_ino);
}

void TestReliability::leftBackupIsReported()
{
    // A kill during the backup copy leaves a partial copy, during the write
    // a whole one: the next save over the file removes the first and names
    // the second rather than go on past it.
    const QString out = write(u"out/out.ctm"_s, "old\n");
    write(u"t.ctm"_s, "j 1 0 1 utrecht 1\n");
    const QString partial = write(u"out/.out.ctm.velkaro-partial-Ab12Cd"_s, "ol");
    const QString whole = write(u"out/.out.ctm.velkaro-backup-Zz09Yy"_s, "old\n");
    if (!mark(partial) || !mark(whole))
        QSKIP("the file system takes no user attributes");
    const Call call{{u"-w"_s, u"w.txt"_s, u"--plain"_s, u"-o"_s, out, u"t.ctm"_s}, {}, {}, -1, 0};

    Run run = cli(path(), call);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "velkaro-cli: Cannot create file \"" + native(out)
                          + "\". An earlier save of it was interrupted and left its old content in \""
                          + native(whole) + "\": move or remove that file, then save again.\n");
    QCOMPARE(TempFolder::read(out), QByteArray("old\n"));
    QCOMPARE(entriesOf(path(u"out"_s)), (QStringList{u".out.ctm.velkaro-backup-Zz09Yy"_s, u"out.ctm"_s}));

    QVERIFY(QFile::remove(whole));
    run = cli(path(), call);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(TempFolder::read(out), QByteArray("j 1 0 1 Utrecht 1\n"));
}

void TestReliability::cleanupTakesOnlyItsOwn()
{
    // In the output folder: a user's file that only looks like a temporary,
    // the run's own transcript and word list with such names, and what
    // killed saves really left (marked as our side files are).
    const QStringList foreign{u".plan.velkaro-2024ab"_s, u".x.ctm.velkaro-Ab12Cd"_s, u".w.txt.velkaro-Zz12Cd"_s};
    const QStringList ours{u".a.ctm.velkaro-Qw12Er"_s, u".b.ctm.velkaro-partial-Ty34Ui"_s};
    for (const QString &name : foreign + ours) {
        write(u"out/"_s + name, name == u".w.txt.velkaro-Zz12Cd"_s ? "Utrecht\n" : "j 1 0 1 utrecht 1\n");
        setAge(path(u"out/"_s + name), 3600);
    }
    for (const QString &name : ours) {
        if (!mark(path(u"out/"_s + name)))
            QSKIP("the file system takes no user attributes");
    }
    write(u"a.ctm"_s, "j 1 0 1 utrecht 1\n");

    const Call call{{u"-w"_s, u"out/.w.txt.velkaro-Zz12Cd"_s, u"--output-dir"_s, u"out"_s, u"a.ctm"_s,
                     u"out/.x.ctm.velkaro-Ab12Cd"_s},
                    {}, {}, -1, 0};
    // The transcript read from the output folder is saved over itself.
    const Run run = cli(path(), call);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QStringList expected = foreign + QStringList{u"a.ctm"_s};
    expected.sort();
    QCOMPARE(entriesOf(path(u"out"_s)), expected);
    QCOMPARE(TempFolder::read(path(u"out/.plan.velkaro-2024ab"_s)), QByteArray("j 1 0 1 utrecht 1\n"));
    QCOMPARE(TempFolder::read(path(u"out/.x.ctm.velkaro-Ab12Cd"_s)), QByteArray("j 1 0 1 Utrecht 1\r\n").prepend("\xEF\xBB\xBF"));
}

void TestReliability::writeErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("message");
    const QByteArray full = "velkaro-cli: write error: No space left on device\n";
    QTest::addRow("diff into /dev/full") << u"\"$CLI\" -w w.txt --diff t.ctm > /dev/full"_s << full;
    QTest::addRow("rows into /dev/full") << u"\"$CLI\" -w w.txt -o out.ctm t.ctm > /dev/full"_s << full;
    QTest::addRow("rows of several into /dev/full")
        << u"\"$CLI\" -w w.txt --output-dir out t.ctm t2.ctm > /dev/full"_s << full;
    QTest::addRow("learn's lines into /dev/full")
        << u"\"$CLI\" learn -o new.txt corr.txt > /dev/full"_s << full;
    QTest::addRow("help into /dev/full") << u"\"$CLI\" --help > /dev/full"_s << full;
    QTest::addRow("diff into a closed standard output")
        << u"\"$CLI\" -w w.txt --diff t.ctm >&-"_s << QByteArray("velkaro-cli: write error: Bad file descriptor\n");
    // Standard error cannot tell of its own failure; the status does.
    QTest::addRow("rows into a full standard error") << u"\"$CLI\" -w w.txt --diff t.ctm 2>/dev/full >/dev/null"_s
                                                     << QByteArray();
    QTest::addRow("result into a closed standard output")
        << u"\"$CLI\" -w w.txt -o - t.ctm >&-"_s << QByteArray("velkaro-cli: write error: Bad file descriptor\n");
}

void TestReliability::writeErrors()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, message);
    write(u"t.ctm"_s, "j 1 0 1 utrecht 1\n");
    write(u"t2.ctm"_s, "j 1 0 1 utrecht 1\n");
    write(u"corr.txt"_s, "He went to Utrecht and to Utrecht again.\n");
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    Call call;
    call.shell = command;
    const Run run = cli(path(), call);
    QVERIFY2(run.err.endsWith(message), run.err.constData());
    QCOMPARE(run.exitCode, 1);
}

void TestReliability::closedDescriptors_data()
{
    QTest::addColumn<QString>("redirections");
    QTest::addColumn<QByteArray>("err");
    QTest::addRow("standard input closed") << u"<&-"_s << QByteArray();
    QTest::addRow("standard error closed") << u"2>&-"_s << QByteArray("<missing>");
    QTest::addRow("standard output closed, rows apart") << u">&- 2>err"_s << QByteArray();
    QTest::addRow("all three closed") << u"<&- >&- 2>&-"_s << QByteArray("<missing>");
}

void TestReliability::closedDescriptors()
{
    // Each transcript's output must hold exactly its own processed text:
    // with a descriptor of 0, 1 or 2 left closed, a file opened later would
    // get it, and rows or messages meant for it would land in that file.
    // --diff sends the diff to standard output and the rows to standard
    // error; the failing transcript's message goes to standard error too.
    QFETCH(QString, redirections);
    QFETCH(QByteArray, err);
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        names.append(u"t%1.ctm"_s.arg(i));
        write(names.last(), ctmOf(2000 + i));
    }
    Call call;
    call.shell = u"exec \"$CLI\" -w w.txt --plain --jobs 2 --diff --output-dir out %1 missing.ctm %2"_s.arg(
                     names.join(u' '), redirections);
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    const Run run = cli(path(), call);
    QCOMPARE(run.exitCode, 1);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(TempFolder::read(path(u"out/"_s + names[i])), ctmOf(2000 + i).replace("utrecht", "Utrecht"));
    QStringList expected = names;
    expected.sort();
    QCOMPARE(entriesOf(path(u"out"_s)), expected);
    if (err != "<missing>") {
        const QByteArray shown = redirections.contains(u"2>err"_s) ? TempFolder::read(path(u"err"_s)) : run.err;
        QVERIFY2(shown.contains("velkaro-cli: missing.ctm: Cannot open file"), shown.constData());
    }
    if (redirections.contains(u">&-"_s))
        QVERIFY(TempFolder::read(path(u"err"_s)).contains("write error: Bad file descriptor") || err == "<missing>");
}

void TestReliability::outOfMemory_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("message");
    // A subtitle of one cue of 100 MB, a corrected transcript of one line as
    // long, and a CTM whose diff is as large: more than the process may hold.
    QTest::addRow("subtitle") << u"\"$CLI\" -w w.txt -o out.srt big.srt"_s << u"big.srt"_s
                              << QByteArray("Not enough memory to ");
    QTest::addRow("learn") << u"\"$CLI\" learn -o out.srt big.txt"_s << u"big.txt"_s
                           << QByteArray("Not enough memory to ");
    QTest::addRow("diff of a CTM") << u"\"$CLI\" -w w.txt --diff big.ctm > /dev/null"_s << u"big.ctm"_s
                                   << QByteArray("Not enough memory to ");
}

void TestReliability::outOfMemory()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QByteArray, message);
    if (underSanitizer())
        QSKIP("the sanitizers do not run under a memory limit");
    const QByteArray old = "the old output\n";
    write(u"out.srt"_s, old);
    QByteArray big;
    if (file.endsWith(u".srt"_s)) {
        big = "1\n00:00:01,000 --> 00:00:02,000\n" + QByteArray(100 * 1000 * 1000 / 8, 'x').replace("x", "utrecht ")
            + "\n";
    } else if (file.endsWith(u".txt"_s)) {
        big = QByteArray(100 * 1000 * 1000 / 8, 'x').replace("x", "Utrecht ") + "\n";
    } else {
        big = ctmOf(3 * 1000 * 1000, 50);
    }
    write(file, big);
    big.clear();
    Call call;
    call.shell = command;
    call.limit = RLIMIT_AS;
    call.limitValue = rlim_t(800) * 1000 * 1024;
    const Run run = cli(path(), call);
    QVERIFY2(run.err.startsWith("velkaro-cli: " + message), run.err.constData());
    QVERIFY2(!run.err.contains("bad_alloc"), run.err.constData());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(TempFolder::read(path(u"out.srt"_s)), old);
}

void TestReliability::diffMatchesGnuDiff_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    const QByteArray ten = "a 1 0 1 one 1\na 1 1 1 two 1\na 1 2 1 three 1\na 1 3 1 four 1\na 1 4 1 five 1\n"
                           "a 1 5 1 six 1\na 1 6 1 seven 1\na 1 7 1 eight 1\na 1 8 1 nine 1\na 1 9 1 ten 1";
    QTest::addRow("CTM, no final break, change at the start") << u"t.ctm"_s << "a 1 0 1 utrecht 1\n" + ten;
    QTest::addRow("CTM, no final break, change on the last line") << u"t.ctm"_s << ten + "\na 1 0 1 utrecht 1";
    QTest::addRow("CTM, no final break, change near the end") << u"t.ctm"_s
                                                               << ten.left(ten.lastIndexOf('\n')) + "\na 1 0 1 utrecht 1\na 1 1 1 end 1";
    QTest::addRow("CTM, no final break, nothing to change") << u"t.ctm"_s << ten;
    QTest::addRow("CTM with a final break") << u"t.ctm"_s << "a 1 0 1 utrecht 1\n" + ten + '\n';
    QTest::addRow("CTM, changes 6 lines apart share a hunk")
        << u"t.ctm"_s << "a 1 0 1 utrecht 1\n" + ten.left(ten.indexOf("seven") - 7) + "a 1 0 1 utrecht 1\n";
    QTest::addRow("CTM, changes 7 lines apart do not")
        << u"t.ctm"_s << "a 1 0 1 utrecht 1\n" + ten.left(ten.indexOf("eight") - 7) + "a 1 0 1 utrecht 1\n";
    const QByteArray cues = "1\n00:00:01,000 --> 00:00:02,000\nin utrecht\n\n2\n00:00:03,000 --> 00:00:04,000\n"
                            "one\ntwo\nthree\nfour\n\n3\n00:00:05,000 --> 00:00:06,000\n";
    QTest::addRow("subtitle, no final break, change at the end") << u"t.srt"_s << cues + "to utrecht";
    QTest::addRow("subtitle, no final break, change elsewhere") << u"t.srt"_s << cues + "the end";
    // Quoted in the headers, with C's escapes: a line break must not end one.
    QTest::addRow("a name with a space, a line break, a quote, a backslash and an accent")
        << u"my \n\"caf\u00e9\"\\.ctm"_s << "a 1 0 1 utrecht 1\n" + ten;
}

void TestReliability::diffMatchesGnuDiff()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    write(name, text);
    const QString out = u"out."_s + name.section(u'.', -1);
    Call call;
    call.arguments = QStringList{u"-w"_s, u"w.txt"_s, u"--plain"_s, u"--diff"_s, u"-o"_s, out, name};
    const Run run = cli(path(), call);
    QCOMPARE(run.exitCode, 0);

    // GNU diff on files by those names, so that it names them as it would any
    // file; the times after the names left out.
    write(u"a/"_s + name, text);
    write(u"b/"_s + name, TempFolder::read(path(out)));
    QProcess diff;
    diff.setWorkingDirectory(path());
    diff.start(u"diff"_s, {u"-u"_s, u"a/"_s + name, u"b/"_s + name});
    Run gnu = finish(diff, -1);
    QVERIFY2(gnu.exitCode == 0 || gnu.exitCode == 1, gnu.err.constData());
    QList<QByteArray> lines = gnu.out.split('\n');
    for (qsizetype i = 0; i < std::min<qsizetype>(2, lines.size()); ++i)
        lines[i].truncate(lines[i].lastIndexOf('\t'));
    if (gnu.exitCode == 1)
        gnu.out = lines.join('\n');
    QCOMPARE(run.out, gnu.out);
}

void TestReliability::reportKeepsNamesApart()
{
    // Two names that differ only in a byte that is not UTF-8.
    const QByteArray folder = native(path()) + '/';
    for (const char *name : {"in\xFF.ctm", "in\xFE.ctm"}) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "j 1 0 1 utrecht 1\n", 18), 18);
        ::close(fd);
    }
    QProcess process;
    process.setWorkingDirectory(path());
    process.start(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0\" -w w.txt --dry-run --report r.json \"$(printf 'in\\377.ctm')\" "
                                          "\"$(printf 'in\\376.ctm')\""_s,
                                 QStringLiteral(VELKARO_CLI)});
    const Run run = finish(process, -1);
    // Qt cannot name these files to remove them with the folder.
    for (const char *name : {"in\xFF.ctm", "in\xFE.ctm"})
        ::unlink((folder + name).constData());
    QCOMPARE(run.exitCode, 0);
    const QByteArray report = TempFolder::read(path(u"r.json"_s));
    QVERIFY2(report.contains("{\"transcript\": \"in\\udcff.ctm\""), report.constData());
    QVERIFY2(report.contains("{\"transcript\": \"in\\udcfe.ctm\""), report.constData());
}

void TestReliability::outputsThatAreInputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("kept"); // the input that must stay as it was
    QTest::addColumn<QByteArray>("message");
    QTest::addRow("--report is the word list") << QStringList{u"-w"_s, u"w.txt"_s, u"--report"_s, u"w.txt"_s, u"--dry-run"_s, u"t.ctm"_s}
                                               << u"w.txt"_s << QByteArray("the report \"w.txt\" would overwrite the capital-word list \"w.txt\"");
    QTest::addRow("--report is the transcript") << QStringList{u"-w"_s, u"w.txt"_s, u"--report"_s, u"./t.ctm"_s, u"-o"_s, u"o.ctm"_s, u"t.ctm"_s}
                                                << u"t.ctm"_s << QByteArray("the report \"./t.ctm\" would overwrite the transcript \"t.ctm\"");
    QTest::addRow("--report is the output") << QStringList{u"-w"_s, u"w.txt"_s, u"--report"_s, u"o.ctm"_s, u"-o"_s, u"o.ctm"_s, u"t.ctm"_s}
                                            << u"o.ctm"_s << QByteArray("the report \"o.ctm\" would overwrite the output");
    QTest::addRow("--report is a hard link of the transcript")
        << QStringList{u"-w"_s, u"w.txt"_s, u"--report"_s, u"hard.ctm"_s, u"--dry-run"_s, u"t.ctm"_s} << u"t.ctm"_s
        << QByteArray("the report \"hard.ctm\" would overwrite the transcript \"t.ctm\"");
    QTest::addRow("learn -o is the corrected transcript") << QStringList{u"learn"_s, u"-o"_s, u"corr.txt"_s, u"corr.txt"_s}
                                                          << u"corr.txt"_s << QByteArray("the new list \"corr.txt\" would overwrite the corrected transcript \"corr.txt\"");
    QTest::addRow("learn -o is the list") << QStringList{u"learn"_s, u"-w"_s, u"w.txt"_s, u"-o"_s, u"w.txt"_s, u"corr.txt"_s}
                                          << u"w.txt"_s << QByteArray("the new list \"w.txt\" would overwrite the list \"w.txt\"");
}

void TestReliability::outputsThatAreInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, kept);
    QFETCH(QByteArray, message);
    write(u"t.ctm"_s, "j 1 0 1 utrecht 1\n");
    write(u"o.ctm"_s, "old output\n");
    write(u"corr.txt"_s, "He went to Utrecht and to Utrecht again.\n");
    QCOMPARE(link(native(path(u"t.ctm"_s)).constData(), native(path(u"hard.ctm"_s)).constData()), 0);
    const QByteArray before = TempFolder::read(path(kept));
    Call call;
    call.arguments = arguments;
    const Run run = cli(path(), call);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(TempFolder::read(path(kept)), before);
    QCOMPARE(TempFolder::read(path(u"o.ctm"_s)), QByteArray("old output\n"));
}

void TestReliability::jobsAreBounded()
{
    // A thread for each of a thousand jobs would not fit in 2 GB of
    // address space; three transcripts need no more than three.
    if (underSanitizer())
        QSKIP("the sanitizers do not run under a memory limit");
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        names.append(u"t%1.ctm"_s.arg(i));
        write(names.last(), "j 1 0 1 utrecht 1\n");
    }
    Call call;
    call.arguments = QStringList{u"-w"_s, u"w.txt"_s, u"--plain"_s, u"--jobs"_s, u"1000"_s, u"--output-dir"_s, u"out"_s} + names;
    call.limit = RLIMIT_AS;
    call.limitValue = rlim_t(2000000) * 1024;
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    const Run run = cli(path(), call);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    for (const QString &name : names)
        QCOMPARE(TempFolder::read(path(u"out/"_s + name)), QByteArray("j 1 0 1 Utrecht 1\n"));
}

void TestReliability::threadsThatCannotStart()
{
    // The system starts one worker and refuses the rest: the run goes on
    // with fewer and gives what a run with all of them gives.
    QStringList names;
    QByteArray expectedRows;
    for (int i = 0; i < 4; ++i) {
        names.append(u"t%1.ctm"_s.arg(i));
        write(names.last(), "j 1 0 1 utrecht 1\n");
    }
    Call call;
    call.arguments = QStringList{u"-w"_s, u"w.txt"_s, u"--plain"_s, u"--jobs"_s, u"4"_s, u"--output-dir"_s, u"out"_s} + names;
    call.environment = QStringList{u"VELKARO_FAIL_THREADS_AFTER=1"_s};
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    const Run run = cli(path(), call);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    for (const QString &name : names)
        QCOMPARE(TempFolder::read(path(u"out/"_s + name)), QByteArray("j 1 0 1 Utrecht 1\n"));
    QCOMPARE(run.out.count("Number of CTM-words (total)"), 4);
}

void TestReliability::syncsBehindTheWriting_data()
{
    QTest::addColumn<QString>("faults");
    QTest::addColumn<bool>("saved");
    // The save's own last sync is an fsync, which the shim lets through:
    // only the syncs behind the writing fail.
    QTest::addRow("the disk fails to write back: the old file stays")
        << u"VELKARO_FAIL_FDATASYNC=1"_s << false;
    QTest::addRow("no thread to sync on: the save's own sync does it all")
        << u"VELKARO_FAIL_THREADS_AFTER=0"_s << true;
}

void TestReliability::syncsBehindTheWriting()
{
    QFETCH(QString, faults);
    QFETCH(bool, saved);
    // Large enough to be synced in stretches while it is written.
    const QByteArray input = ctmOf(10 * 1024 * 1024 / 64, 64);
    write(u"t.ctm"_s, input);
    const QString out = write(u"out/out.ctm"_s, "old\n");
    Call call;
    call.arguments = QStringList{u"-w"_s, u"w.txt"_s, u"--plain"_s, u"-o"_s, out, u"t.ctm"_s};
    call.environment = QStringList{faults};
    const Run run = cli(path(), call);
    if (saved) {
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(TempFolder::read(out), QByteArray(input).replace("utrecht", "Utrecht"));
    } else {
        QCOMPARE(run.err, QByteArray("velkaro-cli: Stream write error.\n"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(TempFolder::read(out), QByteArray("old\n"));
    }
    QCOMPARE(entriesOf(path(u"out"_s)), QStringList{u"out.ctm"_s});
}

void TestReliability::namesCannotForgeLines()
{
    // A transcript whose name holds a line break and a row's text: printed
    // with the break escaped, it stays one line, and no row is forged.
    const QString name = u"x\n7\tforged.ctm"_s;
    write(name, "j 1 0 1 utrecht 1\n");
    write(u"b\\n.ctm"_s, "j 1 0 1 utrecht 1\n");
    Call call;
    call.arguments = QStringList{u"-w"_s, u"w.txt"_s, u"--dry-run"_s, name, u"b\\n.ctm"_s, u"missing\nmessage"_s};
    const Run run = cli(path(), call);
    QCOMPARE(run.exitCode, 1);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 13); // two names, five rows each, and the end
    QCOMPARE(lines[0], QByteArray("x\\n7\tforged.ctm"));
    QCOMPARE(lines[6], QByteArray("b\\\\n.ctm"));
    for (int i : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11})
        QVERIFY2(lines[i].contains("\tNumber of ") || lines[i].contains("\tTotal amount"), lines[i].constData());
    QVERIFY2(run.err.startsWith("velkaro-cli: missing\\nmessage: Cannot open file \""), run.err.constData());
    QCOMPARE(run.err.count('\n'), 2);
}

void TestReliability::learnToStandardOutput()
{
    write(u"corr.txt"_s, "He went to Utrecht and to Utrecht again.\n");
    Call call;
    call.arguments = QStringList{u"learn"_s, u"-o"_s, u"-"_s, u"corr.txt"_s};
    const Run run = cli(path(), call);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!QFileInfo::exists(path(u"-"_s)));
    QCOMPARE(run.out, QByteArray("Utrecht\r\n").prepend("\xEF\xBB\xBF"));
    QVERIFY2(run.err.contains("added\tUtrecht") && run.err.contains("0 kept, 1 added, 0 dropped"), run.err.constData());
}

void TestReliability::standardInputByItsName()
{
    // Standard input is read through /dev/stdin; a message names it as the
    // user did.
    Call call;
    call.shell = u"\"$CLI\" -w w.txt -o out.ctm - < ."_s;
    Run run = cli(path(), call);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray("velkaro-cli: Cannot open file \"-\" (standard input). file to open is a directory.\n"));
    call.shell = u"\"$CLI\" -w w.txt -o out.ctm - <&-"_s;
    run = cli(path(), call);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray("velkaro-cli: Cannot open file \"-\" (standard input). Bad file descriptor.\n"));
    QVERIFY(!QFileInfo::exists(path(u"out.ctm"_s)));
}

QTEST_GUILESS_MAIN(TestReliability)
#include "tst_reliability.moc"
