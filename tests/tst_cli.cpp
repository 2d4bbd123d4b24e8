/*
 * Runs the built velkaro-cli as a child process and checks its exit code, both output streams and
 * the files it leaves. init() gives every test row a new folder with a word list and a transcript;
 * a test adds its own files, builds arguments or a shell command with a Setup, and calls
 * velkaroCli(). The cases cover normal runs, parallel jobs, refused command lines, failures that
 * must keep an earlier output, odd file names and resource limits. Exit code 0 stands for success,
 * 1 for a failed transcript or file and 2 for a refused command line.
 */
#include "TestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include <dirent.h>
#include <unistd.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// The UTF-8 byte order mark, expected in front of a written transcript unless --plain is given.
const QByteArray bom("\xEF\xBB\xBF");

// Every name in the folder as the bytes the file system holds.
QList<QByteArray> rawNamesIn(const QString &folder)
{
    QList<QByteArray> names;
    // Read through readdir, because a QString would lose bytes that are not UTF-8. A folder that
    // cannot be opened gives an empty list.
    if (DIR *dir = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The statistics for the transcript and list of init(): three lines with three different words,
// two list entries, and both of them, utrecht and den haag, found once each.
const QByteArray rows = "3\tNumber of CTM-words (total)\n"
                        "3\tNumber of CTM-words (unique\n"
                        "2\tNumber of words in the Hoofdletterlijst\n"
                        "2\tNumber of unique words that will be replaced\n"
                        "2\tTotal amount of words that was replaced\n";
// That transcript after processing with --plain: no mark, "\n" after each line, also where the
// input had "\r\n", and the tab kept as it was.
const QByteArray processed = "f 1 0.5 0.2 Utrecht 0.9\nf\t1 0.7 0.2 en 0.8\nf 1 0.9 0.2 \"Den Haag\" 0.7\n";

} // namespace

// Qt Test runs init() and cleanup() around each row of a test function, so rows share no files. A
// slot ending in _data supplies the rows of its namesake.
class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void processesOneTranscript_data();
    void processesOneTranscript();
    void processesSeveralIntoFolder();
    void jobsGiveTheSameRun();
    void failureLeavesOutputUntouched_data();
    void failureLeavesOutputUntouched();
    void usageErrors_data();
    void usageErrors();
    void outputPlanRefusals_data();
    void outputPlanRefusals();
    void streamOutputs_data();
    void streamOutputs();
    void fileNamesAsBytes_data();
    void fileNamesAsBytes();
    void emptyWordFileName();
    void fileSizeLimit();
    void endlessInputs_data();
    void endlessInputs();

private:
    std::unique_ptr<TempFolder> m_dir;
    QString m_list;
    QString m_transcript;
};

void TestCli::init()
{
    m_dir = std::make_unique<TempFolder>();
    m_list = m_dir->write(u"Hoofdletters.txt"_s, "Utrecht\nDen Haag\n");
    // The lines mix blank and tab separators, "\n" and "\r\n" ends, and a quoted entry of two
    // words.
    m_transcript = m_dir->write(u"t.ctm"_s, "f 1 0.5 0.2 utrecht 0.9\nf\t1 0.7 0.2 en 0.8\r\nf 1 0.9 0.2 \"den haag\" 0.7\n");
}

void TestCli::cleanup()
{
    // Qt cannot name files whose names are not UTF-8, so its recursive
    // removal leaves them: they go here, by their bytes.
    for (const QString &folder : {m_dir->path(), m_dir->path(u"out"_s)}) {
        const QByteArray native = QFile::encodeName(folder);
        for (const QByteArray &name : rawNamesIn(folder)) {
            if (QString::fromUtf8(name).contains(QChar::ReplacementCharacter))
                unlink((native + '/' + name).constData());
        }
    }
    m_dir.reset();
}

// The three lines are the same in each row; by default they get the mark and "\r\n", with --plain
// neither. --no-sync changes no byte of the result.
void TestCli::processesOneTranscript_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QByteArray>("written");
    QTest::addRow("as the window saves")
        << QStringList{} << bom + "f 1 0.5 0.2 Utrecht 0.9\r\nf\t1 0.7 0.2 en 0.8\r\nf 1 0.9 0.2 \"Den Haag\" 0.7\r\n";
    QTest::addRow("without waiting for the disk")
        << QStringList{u"--no-sync"_s} << bom + "f 1 0.5 0.2 Utrecht 0.9\r\nf\t1 0.7 0.2 en 0.8\r\nf 1 0.9 0.2 \"Den Haag\" 0.7\r\n";
    QTest::addRow("plain") << QStringList{u"--plain"_s}
                           << QByteArray("f 1 0.5 0.2 Utrecht 0.9\nf\t1 0.7 0.2 en 0.8\nf 1 0.9 0.2 \"Den Haag\" 0.7\n");
}

void TestCli::processesOneTranscript()
{
    QFETCH(QStringList, extra);
    QFETCH(QByteArray, written);
    const QString out = m_dir->path(u"out.ctm"_s);
    const Run run = velkaroCli(QStringList{u"-w"_s, m_list, u"-o"_s, out, m_transcript} + extra);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("3\tNumber of CTM-words (total)\n"
                                 "3\tNumber of CTM-words (unique\n"
                                 "2\tNumber of words in the Hoofdletterlijst\n"
                                 "2\tNumber of unique words that will be replaced\n"
                                 "2\tTotal amount of words that was replaced\n"));
    QCOMPARE(TempFolder::read(out), written);
}

void TestCli::processesSeveralIntoFolder()
{
    // Its folder "more" does not reappear in the output: only the file name is joined to the
    // output folder.
    const QString second = m_dir->write(u"more/second.ctm"_s, "g 1 0.1 0.2 UTRECHT 0.5\n");
    const QString outDir = m_dir->path(u"out"_s);
    QVERIFY(QDir().mkpath(outDir));
    const Run run = velkaroCli({u"--words"_s, m_list, u"--output-dir"_s, outDir, m_transcript, second});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> out = run.out.split('\n');
    QCOMPARE(out.size(), 13); // two blocks of name + five rows, and the final break
    QCOMPARE(out[0], m_transcript.toUtf8());
    QCOMPARE(out[6], second.toUtf8());
    // Counts add up over the run, as in one window session.
    QCOMPARE(out[7], QByteArray("4\tNumber of CTM-words (total)"));
    // The total above is 3 + 1 = 4 words, while this row counts the second transcript alone: 1,
    // not 2 + 1 = 3.
    QCOMPARE(out[11], QByteArray("1\tTotal amount of words that was replaced"));
    QCOMPARE(TempFolder::read(outDir + u"/second.ctm"_s), bom + "g 1 0.1 0.2 Utrecht 0.5\r\n");
    QVERIFY(TempFolder::read(outDir + u"/t.ctm"_s).startsWith(bom + "f 1 0.5 0.2 Utrecht 0.9\r\n"));
}

// Workers run transcripts ahead: the outputs, rows, messages and exit
// status are those of one at a time, with a failing transcript, one taken
// the whole way (a quoted word with a blank around it) and names among them.
void TestCli::jobsGiveTheSameRun()
{
    m_dir->write(u"list.txt"_s, "Utrecht\nNew York\nDen Haag\n");
    QStringList transcripts;
    for (int i = 0; i < 12; ++i) {
        QByteArray text;
        // Every third line holds york or utrecht and the rest new: utrecht, new, new, york, new,
        // new, and again. Each york so follows a new, in the order of the list entry New York.
        // Transcript i has 50 + i such lines, so the transcripts differ in length.
        for (int line = 0; line < 50 + i; ++line)
            text += "f 1 0.5 0.2 " + QByteArray(line % 3 ? "new" : (line % 2 ? "york" : "utrecht")) + " 0.9\n";
        // Five fields, numbered 0 to 4, so the lookup of field 5 fails.
        if (i == 4)
            text += "f 1 0.5 0.2 kort\n";
        if (i == 7)
            text += "f 1 0.5 0.2 \" den haag\" 0.9\n";
        transcripts.append(m_dir->write(u"in/t%1.ctm"_s.arg(i), text));
    }
    QMap<int, QByteArray> out;
    QMap<int, QByteArray> err;
    QMap<int, QList<QByteArray>> files;
    for (int jobs : {1, 2, 3}) {
        const QString folder = m_dir->path(u"out%1"_s.arg(jobs));
        QVERIFY(QDir().mkpath(folder));
        const Run run = velkaroCli(QStringList{u"-w"_s, m_dir->path(u"list.txt"_s), u"--output-dir"_s, folder,
                                               u"--jobs"_s, QString::number(jobs)}
                                   + transcripts);
        QCOMPARE(run.exitCode, 1); // the short line
        out[jobs] = run.out;
        err[jobs] = run.err;
        // An output that was not written reads as "<missing>", so the comparison also covers which
        // files exist.
        for (int i = 0; i < transcripts.size(); ++i)
            files[jobs].append(TempFolder::read(folder + u"/t%1.ctm"_s.arg(i)));
    }
    QVERIFY(err[1].contains("t4.ctm: List index out of bounds (5)"));
    // The quoted word with a blank in front is no list entry's spelling.
    QVERIFY(files[1].at(7).contains("f 1 0.5 0.2 \" den haag\" 0.9\r\n"));
    QVERIFY(files[1].at(7).startsWith("\xEF\xBB\xBF" "f 1 0.5 0.2 Utrecht 0.9\r\n"));
    for (int jobs : {2, 3}) {
        QCOMPARE(out[jobs], out[1]);
        QCOMPARE(err[jobs], err[1]);
        QCOMPARE(files[jobs], files[1]);
    }
}

// Null content means the transcript is not created at all. In a message %1 stands for its full
// name, which the test fills in.
void TestCli::failureLeavesOutputUntouched_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("message");
    QTest::addRow("missing transcript") << u"missing.ctm"_s << QByteArray()
                                        << QByteArray("velkaro-cli: Cannot open file \"%1\". No such file or directory.\n");
    QTest::addRow("short line") << u"short.ctm"_s << QByteArray("f 1 0.5 0.2 utrecht\n")
                                << QByteArray("velkaro-cli: List index out of bounds (5)\n");
}

void TestCli::failureLeavesOutputUntouched()
{
    QFETCH(QString, transcript);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, message);
    const QString in = content.isNull() ? m_dir->path(transcript) : m_dir->write(transcript, content);
    const QString out = m_dir->write(u"out.ctm"_s, "earlier result");
    const Run run = velkaroCli({u"-w"_s, m_list, u"-o"_s, out, in});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, message.replace("%1", in.toUtf8()));
    QCOMPARE(TempFolder::read(out), QByteArray("earlier result"));
}

// The test creates none of the files named here. The expected code is 2 and not 1, so the command
// line has to be rejected before a missing file is reported.
void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("no word list") << QStringList{u"-o"_s, u"x"_s, u"t.ctm"_s};
    QTest::addRow("no transcript") << QStringList{u"-w"_s, u"l"_s, u"-o"_s, u"x"_s};
    QTest::addRow("no output") << QStringList{u"-w"_s, u"l"_s, u"t.ctm"_s};
    QTest::addRow("several transcripts, one output") << QStringList{u"-w"_s, u"l"_s, u"-o"_s, u"x"_s, u"a"_s, u"b"_s};
    QTest::addRow("unknown option") << QStringList{u"--frobnicate"_s};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    const Run run = velkaroCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains("Usage:"));
    QCOMPARE(run.out, QByteArray());
}

void TestCli::outputPlanRefusals_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1: the test folder
    QTest::addColumn<QStringList>("named");     // what the message must name

    // Both outputs would be od/x.ctm, so the second would replace the first; the message has to
    // name both inputs and the shared output.
    QTest::addRow("two inputs, one output name")
        << QStringList{u"-w"_s, u"%1/Hoofdletters.txt"_s, u"--output-dir"_s, u"%1/od"_s, u"%1/d1/x.ctm"_s, u"%1/d2/x.ctm"_s}
        << QStringList{u"%1/d1/x.ctm"_s, u"%1/d2/x.ctm"_s, u"%1/od/x.ctm"_s};
    QTest::addRow("same input twice")
        << QStringList{u"-w"_s, u"%1/Hoofdletters.txt"_s, u"--output-dir"_s, u"%1/od"_s, u"%1/t.ctm"_s, u"%1/t.ctm"_s}
        << QStringList{u"%1/od/t.ctm"_s};
    QTest::addRow("empty --output-dir") << QStringList{u"-w"_s, u"%1/Hoofdletters.txt"_s, u"--output-dir"_s, u""_s,
                                                       u"%1/t.ctm"_s}
                                        << QStringList{u"--output-dir"_s};
    QTest::addRow("--output-dir that does not exist")
        << QStringList{u"-w"_s, u"%1/Hoofdletters.txt"_s, u"--output-dir"_s, u"%1/missing"_s, u"%1/t.ctm"_s}
        << QStringList{u"\"%1/missing\", does not exist"_s};
    QTest::addRow("--output-dir that is a file")
        << QStringList{u"-w"_s, u"%1/Hoofdletters.txt"_s, u"--output-dir"_s, u"%1/t.ctm"_s, u"%1/d1/x.ctm"_s}
        << QStringList{u"\"%1/t.ctm\", is not a folder"_s};
    QTest::addRow("output is the word list")
        << QStringList{u"-w"_s, u"%1/Hoofdletters.txt"_s, u"-o"_s, u"%1/Hoofdletters.txt"_s, u"%1/t.ctm"_s}
        << QStringList{u"%1/Hoofdletters.txt"_s};
    // The spelling differs but od/.. leads back to the same file, so comparing names as text would
    // miss it.
    QTest::addRow("output is the word list by another name")
        << QStringList{u"-w"_s, u"%1/Hoofdletters.txt"_s, u"-o"_s, u"%1/od/../Hoofdletters.txt"_s, u"%1/t.ctm"_s}
        << QStringList{u"Hoofdletters.txt"_s};
    // The word list itself is called t.ctm here, so writing the result for t.ctm into lists would
    // overwrite it.
    QTest::addRow("output folder holds the word list under the transcript's name")
        << QStringList{u"-w"_s, u"%1/lists/t.ctm"_s, u"--output-dir"_s, u"%1/lists"_s, u"%1/t.ctm"_s}
        << QStringList{u"%1/lists/t.ctm"_s};
}

void TestCli::outputPlanRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, named);
    m_dir->write(u"d1/x.ctm"_s, "f 1 0.5 0.2 utrecht 0.9\n");
    m_dir->write(u"d2/x.ctm"_s, "g 1 0.5 0.2 utrecht 0.9\n");
    m_dir->write(u"lists/t.ctm"_s, "Utrecht\n");
    // od must exist, or the rows with od as output folder would be refused for another reason and
    // od/.. would lead nowhere.
    QVERIFY(QDir().mkpath(m_dir->path(u"od"_s)));
    // An empty working folder inside the snapshot: a file written under a relative name would show
    // up there.
    QVERIFY(QDir().mkpath(m_dir->path(u"cwd"_s)));
    for (QString &argument : arguments)
        argument.replace(u"%1"_s, m_dir->path());
    const auto before = snapshot(m_dir->path(), Recurse::Yes);

    const Run run = velkaroCli(arguments, workingIn(m_dir->path(u"cwd"_s)));
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    for (const QString &name : named)
        QVERIFY2(run.err.contains(QString(name).replace(u"%1"_s, m_dir->path()).toUtf8()), run.err.constData());
    // Refused before anything was written.
    QCOMPARE(snapshot(m_dir->path(), Recurse::Yes), before);
}

void TestCli::streamOutputs_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("onStdout"); // the output is standard output, else standard error
    QTest::addRow("/dev/stdout") << u"/dev/stdout"_s << true;
    QTest::addRow("/proc/self/fd/1") << u"/proc/self/fd/1"_s << true;
    QTest::addRow("/dev/fd/1") << u"/dev/fd/1"_s << true;
    QTest::addRow("/dev/stderr") << u"/dev/stderr"_s << false;
}

void TestCli::streamOutputs()
{
    QFETCH(QString, output);
    QFETCH(bool, onStdout);
    // `velkaro-cli -o /dev/stdout ... >> app.log`: the log keeps its lines
    // and gets the transcript; the statistics go to the other stream.
    const QString log = m_dir->write(u"app.log"_s, "log line\n");
    Setup setup;
    (onStdout ? setup.appendStdoutTo : setup.appendStderrTo) = log;
    const Run run = velkaroCli({u"-w"_s, m_list, u"-o"_s, output, u"--plain"_s, m_transcript}, setup);
    QCOMPARE(run.exitCode, 0);
    // The log line comes first and nothing else of the run is mixed in; --plain keeps the byte
    // order mark out of the middle of the log.
    QCOMPARE(TempFolder::read(log), "log line\n" + processed);
    // With the transcript on standard output the rows move to standard error; with it on standard
    // error they stay on standard output.
    QCOMPARE(onStdout ? run.err : run.out, rows);
}

void TestCli::fileNamesAsBytes_data()
{
    // A shell command line: file names with bytes that are not UTF-8.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<QByteArray>>("written"); // below out/, as bytes

    // printf writes the octal escape \377 as the single byte 0xFF, which occurs in no valid UTF-8
    // text.
    QTest::addRow("output name with a byte not UTF-8")
        << u"\"$CLI\" -w Hoofdletters.txt -o \"out/bad$(printf '\\377').ctm\" t.ctm"_s
        << QList<QByteArray>{"bad\xFF.ctm"};
    QTest::addRow("input named in Latin-1")
        << u"cp t.ctm \"caf$(printf '\\351').ctm\" && \"$CLI\" -w Hoofdletters.txt -o out/x.ctm \"caf$(printf '\\351').ctm\""_s
        << QList<QByteArray>{"x.ctm"};
    // Decoded as UTF-8, both names would turn into the same text and so into the same output. The
    // expected list is sorted by byte, so 0xFE comes before 0xFF although the inputs are given the
    // other way round.
    QTest::addRow("two inputs told apart only by such a byte")
        << u"cp t.ctm \"a$(printf '\\377').ctm\" && cp t.ctm \"a$(printf '\\376').ctm\" && "
           "\"$CLI\" -w Hoofdletters.txt --output-dir out \"a$(printf '\\377').ctm\" \"a$(printf '\\376').ctm\""_s
        << QList<QByteArray>{"a\xFE.ctm", "a\xFF.ctm"};
}

void TestCli::fileNamesAsBytes()
{
    QFETCH(QString, command);
    QFETCH(QList<QByteArray>, written);
    QVERIFY(QDir().mkpath(m_dir->path(u"out"_s)));
    Setup setup = workingIn(m_dir->path());
    setup.throughShell = true;
    const Run run = velkaroCli({command}, setup);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(rawNamesIn(m_dir->path(u"out"_s)), written);
    for (const QByteArray &name : written) {
        QFile file;
        // QFile takes its names as QString, so the file is opened by its bytes with fopen;
        // AutoCloseHandle makes the QFile close that stream.
        QVERIFY(file.open(::fopen((QFile::encodeName(m_dir->path(u"out/"_s)) + name).constData(), "rb"),
                          QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QVERIFY(file.readAll().startsWith(bom + "f 1 0.5 0.2 Utrecht 0.9\r\n"));
    }
}

void TestCli::emptyWordFileName()
{
    // An unset shell variable: the message alone, no warning of Qt's.
    const Run run = velkaroCli({u"-w"_s, QString(), u"-o"_s, m_dir->path(u"out.ctm"_s), m_transcript});
    // Code 1, not 2: the empty name is an argument that was given, and it fails as a file that
    // cannot be opened.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray("velkaro-cli: Cannot open file \"\". No such file or directory.\n"));
}

void TestCli::fileSizeLimit()
{
    // `ulimit -f`: the write fails with a message instead of a signal, and
    // the earlier output stays.
    QByteArray big;
    // 200 lines of 24 bytes make 4800 bytes, well over the limit of 1024, so the output cannot
    // fit.
    for (int i = 0; i < 200; ++i)
        big += "f 1 0.5 0.2 utrecht 0.9\n";
    const QString in = m_dir->write(u"big.ctm"_s, big);
    const QString out = m_dir->write(u"out.ctm"_s, "earlier result");
    Setup setup;
    // Going past this limit raises SIGXFSZ, which ends a process by default; with the signal
    // ignored the write fails with an error instead.
    setup.limit = RLIMIT_FSIZE;
    setup.limitValue = 1024;
    const Run run = velkaroCli({u"-w"_s, m_list, u"-o"_s, out, in}, setup);
    QCOMPARE(run.err, QByteArray("velkaro-cli: Stream write error.\n"));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(TempFolder::read(out), QByteArray("earlier result"));
    // Hidden files are listed too, so a temporary file whose name contains "out" would be found.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(u"out"_s), QStringList{u"out.ctm"_s});
}

void TestCli::endlessInputs_data()
{
    QTest::addColumn<QString>("command"); // sh command line
    QTest::addColumn<QByteArray>("message");
    QTest::addRow("/dev/zero as word list") << u"exec \"$CLI\" -w /dev/zero -o out.ctm t.ctm"_s
                                            << QByteArray("velkaro-cli: Not enough memory to read \"/dev/zero\"\n");
    QTest::addRow("/dev/zero as transcript")
        << u"exec \"$CLI\" -w Hoofdletters.txt -o out.ctm /dev/zero"_s
        << QByteArray("velkaro-cli: Not enough memory to read \"/dev/zero\"\n");
    // Taken a megabyte at a time, lines that never end stop at the limit.
    // The pipe is cut a MiB past the limit, so that a reader that missed it
    // ends all the same, with a different message.
    QTest::addRow("an endless pipe as transcript")
        << u"yes 'f 1 0.5 0.2 utrecht 0.9' | head -c 2148532224 | \"$CLI\" -w Hoofdletters.txt -o out.ctm /dev/stdin"_s
        << QByteArray("velkaro-cli: Cannot open file \"/dev/stdin\". Files of 2 GiB or more are not supported.\n");
}

void TestCli::endlessInputs()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, message);
    if (underSanitizer())
        QSKIP("the sanitizers do not run under a memory limit");
    // Within a gigabyte of address space, reading what it must hold whole
    // runs out of memory long before the 2 GiB limit; it says so instead of
    // aborting.
    Setup setup = workingIn(m_dir->path());
    setup.throughShell = true;
    // The limit is set in the shell and inherited by what it starts, so it also holds for the
    // program at the end of a pipe.
    setup.limit = RLIMIT_AS;
    setup.limitValue = rlim_t(1) << 30;
    const Run run = velkaroCli({command}, setup);
    QCOMPARE(run.err, message);
    // In the piped row the shell's status is that of the last command, here the program's,
    // whatever yes and head end with.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!QFileInfo::exists(m_dir->path(u"out.ctm"_s)));
}

// Runs with a QCoreApplication, so no display is needed. The class has Q_OBJECT in a .cpp file, so
// its generated moc code is included below.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
