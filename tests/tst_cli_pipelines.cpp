// velkaro-cli in pipelines: standard streams, previews, NIST's CTM, STM and
// subtitle files, and runs in which one file of several fails.

#include "TestFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The UTF-8 byte-order mark. Expected CTM output below starts with it and ends its lines with CR
// LF, unless the run has --plain or --nist.
const QByteArray bom("\xEF\xBB\xBF");

// The five statistics rows with these numbers.
QByteArray rows(QList<int> counts)
{
    // These texts are compared byte for byte with what the program prints, so a change to its
    // wording has to be made here too.
    static const char *const descriptions[] = {
        "Number of CTM-words (total)", "Number of CTM-words (unique", "Number of words in the Hoofdletterlijst",
        "Number of unique words that will be replaced", "Total amount of words that was replaced"};
    QByteArray text;
    // value() gives 0 for an index past the end, so a list shorter than five yields zero rows
    // instead of an assertion.
    for (int row = 0; row < 5; ++row)
        text += QByteArray::number(counts.value(row)) + '\t' + descriptions[row] + '\n';
    return text;
}

// The list every test here uses: Utrecht, Amsterdam, Anna, Jansen, NOS, Émile.
const QList<int> srtCounts{23, 22, 6, 6, 7};

} // namespace

// Runs the command-line program as a separate process and compares its exit code and both streams,
// and in many tests the files it wrote, byte for byte. Qt Test pairs each slot with the slot of
// the same name ending in _data, and calls init() before each data row, so rows share no files.
// Most tests put their input into m_dir, pass m_words with -w and then check the Run that
// velkaroCli() returns. Exit code 0 means success, 1 a transcript that failed, and 2 a wrong
// command line.
class TestCliPipelines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void formats_data();
    void formats();
    void standardStreams_data();
    void standardStreams();
    void pipeAtPieceBoundaries_data();
    void pipeAtPieceBoundaries();
    void previews_data();
    void previews();
    void diffAsDiffPrintsIt();
    void reportToStandardOutput();
    void oneFailingFileOfSeveral();
    void nistRefusals_data();
    void nistRefusals();
    void ctmValidatorAcceptsNistOutput();
    void usageErrors_data();
    void usageErrors();

private:
    // Owned here and replaced by init(). Paths taken from it belong to the current row only.
    std::unique_ptr<TempFolder> m_dir;
    // Path of the word list inside m_dir, so it has to be set again whenever the folder is
    // replaced.
    QString m_words;
};

// Gives each row a new folder with just the word list in it. Tests that check that a file does not
// exist depend on this, since an earlier row may have written one of that name.
void TestCliPipelines::init()
{
    m_dir = std::make_unique<TempFolder>();
    m_words = m_dir->write(u"words.txt"_s, fixtureBytes(u"pipelines/words.txt"_s));
}

// The file name matters in each row, because its extension selects the format unless --format is
// given. The counts are in the order of rows(): words, unique words, list entries, unique words
// replaced, words replaced.
void TestCliPipelines::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QList<int>>("counts");

    const QByteArray srt = fixtureBytes(u"pipelines/cues.srt"_s);
    const QByteArray srtDone = fixtureBytes(u"pipelines/expected/cues.srt"_s);
    QTest::addRow("srt: italics, a two-line cue; byte-order mark and CR LF kept")
        << u"cues.srt"_s << srt << QStringList{} << srtDone << srtCounts;
    QTest::addRow("vtt: header, NOTE and STYLE kept; no byte-order mark, no final break")
        << u"header.vtt"_s << fixtureBytes(u"pipelines/header.vtt"_s) << QStringList{}
        << fixtureBytes(u"pipelines/expected/header.vtt"_s)
        << QList<int>{7, 6, 6, 3, 4};
    QTest::addRow("stm: ;; lines, speaker fields, label, ignored segment kept")
        << u"segments.stm"_s << fixtureBytes(u"pipelines/segments.stm"_s) << QStringList{}
        << fixtureBytes(u"pipelines/expected/segments.stm"_s)
        << QList<int>{8, 8, 6, 3, 3};
    QTest::addRow("nist: five-field CTM with comments, written plain")
        << u"nist.ctm"_s << fixtureBytes(u"pipelines/nist.ctm"_s) << QStringList{u"--nist"_s}
        << fixtureBytes(u"pipelines/expected/nist.ctm"_s)
        << QList<int>{6, 5, 6, 3, 4};
    // Two words are read, utrecht and en, and one is replaced, which gives 2, 2, 6, 1, 1: the
    // comment and the blank lines count for nothing. The blank and tab on the fourth line stay,
    // the CR LF ends become LF, and the first word line passes without a sixth field.
    QTest::addRow("nist: blank lines kept, CR LF read")
        << u"blank.ctm"_s << QByteArray(";; c\r\n\r\nf A 0 1 utrecht\r\n \t\r\nf A 1 1 en 0.5\r\n")
        << QStringList{u"--nist"_s} << QByteArray(";; c\n\nf A 0 1 Utrecht\n \t\nf A 1 1 en 0.5\n")
        << QList<int>{2, 2, 6, 1, 1};
    QTest::addRow("--format srt for another name")
        << u"cues.txt"_s << srt << QStringList{u"--format"_s, u"srt"_s} << srtDone << srtCounts;
    QTest::addRow("the name's extension in capitals") << u"CUES.SRT"_s << srt << QStringList{} << srtDone << srtCounts;
    // An srt keeps its own byte-order mark and line ends, so the expected bytes are the same as
    // without these options.
    QTest::addRow("--plain and --nist concern CTM only")
        << u"cues.srt"_s << srt << QStringList{u"--plain"_s, u"--nist"_s} << srtDone << srtCounts;
    // --format wins over the extension: the line is read as CTM, and the result gets the
    // byte-order mark and CR LF that CTM output has by default.
    QTest::addRow("--format ctm for a subtitle name")
        << u"t.srt"_s << QByteArray("f 1 0 1 utrecht 1\n") << QStringList{u"--format"_s, u"ctm"_s}
        << bom + "f 1 0 1 Utrecht 1\r\n" << QList<int>{1, 1, 6, 1, 1};
}

void TestCliPipelines::formats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    QFETCH(QList<int>, counts);
    const QString in = m_dir->write(name, input);
    // The name has no extension, so the format cannot come from the output file. It has to come
    // from the input name or from --format.
    const QString out = m_dir->path(u"result"_s);
    // The options follow the input path here, so these rows also need the parser to accept options
    // after a file name.
    const Run done = velkaroCli(QStringList{u"-w"_s, m_words, u"-o"_s, out, in} + options);
    // A failed QCOMPARE leaves the function at once. With standard error checked first, a failing
    // run shows its message rather than just an unexpected exit code.
    QCOMPARE(done.err, QByteArray());
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.out, rows(counts));
    QCOMPARE(TempFolder::read(out), expected);
}

// The rule behind the expected values: when the transcript goes to standard output, the statistics
// rows move to standard error, so that the next program in a pipe gets the transcript alone.
void TestCliPipelines::standardStreams_data()
{
    QTest::addColumn<QStringList>("arguments"); // "IN" and "OUT" stand for the files
    QTest::addColumn<QByteArray>("input");
    // True sends the input as bytes through a pipe, false opens in.ctm as standard input.
    QTest::addColumn<bool>("throughPipe");
    // True redirects standard output to out.ctm, and the transcript is then looked for in that
    // file.
    QTest::addColumn<bool>("stdoutToOut");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");

    const QByteArray ctm("f 1 0.5 0.2 utrecht 0.9\nf 1 0.7 0.2 en 0.8\n");
    const QByteArray done = bom + "f 1 0.5 0.2 Utrecht 0.9\r\nf 1 0.7 0.2 en 0.8\r\n";
    const QByteArray ctmRows = rows({2, 2, 6, 1, 1});
    QTest::addRow("- and --output -, standard input a file")
        << QStringList{u"-"_s, u"-o"_s, u"-"_s} << ctm << false << false << done << ctmRows;
    QTest::addRow("- and --output -, standard input a pipe")
        << QStringList{u"-"_s, u"-o"_s, u"-"_s} << ctm << true << false << done << ctmRows;
    QTest::addRow("- alone is a filter") << QStringList{u"-"_s} << ctm << false << false << done << ctmRows;
    QTest::addRow("- alone, plain, in a pipe")
        << QStringList{u"--plain"_s, u"-"_s} << ctm << true << false
        << QByteArray("f 1 0.5 0.2 Utrecht 0.9\nf 1 0.7 0.2 en 0.8\n") << ctmRows;
    // The device name has to be treated like "-": the rows are expected on standard error, not
    // mixed into the transcript.
    QTest::addRow("--output /dev/stdout, a pipe")
        << QStringList{u"-o"_s, u"/dev/stdout"_s, u"IN"_s} << ctm << false << false << done << ctmRows;
    // The output file and standard output are the same file here. Rows printed to standard output
    // would end up in the transcript, so they must go to standard error in this case too.
    QTest::addRow("--output names the file standard output goes to")
        << QStringList{u"-o"_s, u"OUT"_s, u"IN"_s} << ctm << false << true << done << ctmRows;
    QTest::addRow("an srt from a pipe to standard output, its bytes kept")
        << QStringList{u"--format"_s, u"srt"_s, u"-"_s, u"-o"_s, u"-"_s} << fixtureBytes(u"pipelines/cues.srt"_s)
        << true << false << fixtureBytes(u"pipelines/expected/cues.srt"_s) << rows(srtCounts);
    // A dry run has no transcript to print, so the rows stay on standard output, under a line that
    // names the input as "-". Without --dry-run this combination is a usage error, see
    // usageErrors_data().
    QTest::addRow("--dry-run on standard input with --output-dir")
        << QStringList{u"--dry-run"_s, u"--output-dir"_s, u"OUT"_s, u"-"_s} << ctm << true << false
        << "-\n" + ctmRows << QByteArray();
}

void TestCliPipelines::standardStreams()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(bool, throughPipe);
    QFETCH(bool, stdoutToOut);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);
    const QString in = m_dir->write(u"in.ctm"_s, input);
    // The old content shows whether the file was really replaced: anything left of it would make
    // the comparison fail in the row that reads this file.
    const QString out = m_dir->write(u"out.ctm"_s, "earlier result");
    // The anchors limit the replacement to arguments that are exactly IN or OUT. Options and
    // values that merely contain those letters stay as they are.
    arguments.replaceInStrings(QRegularExpression(u"^IN$"_s), in);
    arguments.replaceInStrings(QRegularExpression(u"^OUT$"_s), out);

    Setup setup;
    // Only one of the two input fields is set, so each row tests one kind of standard input.
    if (throughPipe)
        setup.inputBytes = input;
    else
        setup.inputFile = in;
    if (stdoutToOut)
        setup.outputFile = out;
    const Run done = velkaroCli(QStringList{u"-w"_s, m_words} + arguments, setup);
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.err, expectedErr);
    if (stdoutToOut)
        QCOMPARE(TempFolder::read(out), expectedOut);
    else
        QCOMPARE(done.out, expectedOut);
}

void TestCliPipelines::pipeAtPieceBoundaries_data()
{
    // Standard input in a pipe is read in pieces of 1, 2, 4 ... MiB.
    QTest::addColumn<int>("size");
    // The first piece ends at 1 MiB and the second at 1 + 2 = 3 MiB. These sizes fill one or two
    // pieces exactly, or go one byte into the next, where a lost or repeated byte would show.
    for (int size : {1 << 20, (1 << 20) + 1, 3 << 20, (3 << 20) + 1})
        QTest::addRow("%d bytes", size) << size;
}

void TestCliPipelines::pipeAtPieceBoundaries()
{
    QFETCH(int, size);
    const QByteArray line("f 1 0 1 utrecht 1\n");
    // Leaves between 64 and 81 bytes for a last line of adjustable length. For 1048576 bytes,
    // 1048512 / 18 gives 58250 whole lines or 1048500 bytes, and 76 remain.
    QByteArray ctm = line.repeated((size - 64) / line.size());
    // The last line with an empty word, used only for its length of 11 bytes.
    const QByteArray last("f 1 0 1  1\n");
    // The word of x fills the gap: with 76 bytes left it is 76 - 11 = 65 long. It is not in the
    // word list, so it must come back unchanged.
    ctm += "f 1 0 1 " + QByteArray(size - ctm.size() - last.size(), 'x') + " 1\n";
    // Guards the arithmetic above. With another size the test could pass without touching a piece
    // boundary.
    QCOMPARE(ctm.size(), size);
    Setup setup;
    setup.inputBytes = ctm;
    const Run done = velkaroCli({u"-w"_s, m_words, u"--plain"_s, u"-"_s}, setup);
    QCOMPARE(done.exitCode, 0);
    // With --plain there is no byte-order mark and no CR LF, so the replaced word is the only
    // difference. replace() changes ctm itself, which is fine as this is its last use.
    QCOMPARE(done.out, ctm.replace("utrecht", "Utrecht"));
}

// With --diff the changes take standard output and the rows move to standard error. With --dry-run
// alone the rows stay on standard output.
void TestCliPipelines::previews_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("transcript");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");
    // What out.ctm, which holds "earlier result" when the options name it,
    // holds afterwards; null: it must not exist.
    QTest::addColumn<QByteArray>("output");

    // Line 4 is rewritten too (its word is known), but to the same text.
    const QByteArray ctm("f 1 0.1 0.2 goedenavond 0.9\nf 1 0.5 0.2 utrecht 0.9\nf 1 0.7 0.2 en 0.8\n"
                         "f 1 0.9 0.2 Anna 0.7\n");
    // Two words count as replaced, utrecht and Anna, although the diff below has only one changed
    // line.
    const QByteArray ctmRows = rows({4, 4, 6, 2, 2});
    const QByteArray diff("--- a/t.ctm\n+++ b/t.ctm\n@@ -1,4 +1,4 @@\n f 1 0.1 0.2 goedenavond 0.9\n"
                          "-f 1 0.5 0.2 utrecht 0.9\n+f 1 0.5 0.2 Utrecht 0.9\n f 1 0.7 0.2 en 0.8\n"
                          " f 1 0.9 0.2 Anna 0.7\n");
    const QByteArray earlier("earlier result");
    QTest::addRow("--dry-run: the rows, nothing written")
        << u"t.ctm"_s << ctm << QStringList{u"--dry-run"_s, u"-o"_s, u"out.ctm"_s} << ctmRows << QByteArray()
        << earlier;
    // The null QByteArray at the end means that out.ctm must not exist. An empty but non-null
    // value would demand an empty file instead.
    QTest::addRow("--dry-run without an output")
        << u"t.ctm"_s << ctm << QStringList{u"--dry-run"_s} << ctmRows << QByteArray() << QByteArray();
    QTest::addRow("--diff: the changes, the rows on standard error")
        << u"t.ctm"_s << ctm << QStringList{u"--diff"_s} << diff << ctmRows << QByteArray();
    // The written file gets the byte-order mark and CR LF, yet the diff shows neither. Otherwise
    // each line would appear as changed.
    QTest::addRow("--diff with --output writes as well")
        << u"t.ctm"_s << ctm << QStringList{u"--diff"_s, u"-o"_s, u"out.ctm"_s} << diff << ctmRows
        << bom + QByteArray(ctm).replace("utrecht", "Utrecht").replace("\n", "\r\n");
    QTest::addRow("--diff --dry-run --output writes nothing")
        << u"t.ctm"_s << ctm << QStringList{u"--diff"_s, u"--dry-run"_s, u"-o"_s, u"out.ctm"_s} << diff << ctmRows
        << earlier;
    // Without changes standard output stays empty, without even the two header lines, and the exit
    // code is still 0.
    QTest::addRow("--diff with nothing to change")
        << u"t.ctm"_s << QByteArray("f 1 0 1 en 1\n") << QStringList{u"--diff"_s} << QByteArray()
        << rows({1, 1, 6, 0, 0}) << QByteArray();
    // The CR of the input is left out of the diff text. Both versions end without a line break, so
    // the marker line follows the old line as well as the new one.
    QTest::addRow("--diff of a subtitle without a final line break")
        << u"c.srt"_s << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nin utrecht") << QStringList{u"--diff"_s}
        << QByteArray("--- a/c.srt\n+++ b/c.srt\n@@ -1,3 +1,3 @@\n 1\n 00:00:01,000 --> 00:00:02,000\n-in utrecht\n"
                      "\\ No newline at end of file\n+in Utrecht\n\\ No newline at end of file\n")
        << rows({2, 2, 6, 1, 1}) << QByteArray();
}

void TestCliPipelines::previews()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, transcript);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);
    QFETCH(QByteArray, output);
    m_dir->write(name, transcript);
    // Only planted when the options name it, so that in the other rows a file of this name can
    // only come from the program.
    if (options.contains(u"out.ctm"_s))
        m_dir->write(u"out.ctm"_s, "earlier result");
    // Relative names, as the diff shows them.
    const Run done =
        velkaroCli(QStringList{u"-w"_s, m_words} + options + QStringList{name}, workingIn(m_dir->path()));
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.err, expectedErr);
    QCOMPARE(done.out, expectedOut);
    if (output.isNull())
        QVERIFY(!QFileInfo::exists(m_dir->path(u"out.ctm"_s)));
    else
        QCOMPARE(TempFolder::read(m_dir->path(u"out.ctm"_s)), output);
}

void TestCliPipelines::diffAsDiffPrintsIt()
{
    const QString diff = QStandardPaths::findExecutable(u"diff"_s);
    if (diff.isEmpty())
        QSKIP("no diff program to compare with");
    // Changes at the second line (the hunk starts at 1), six unchanged lines
    // apart (one hunk), seven apart (two), a run of three, and the last line.
    const QList<int> changed{1, 8, 16, 17, 18, 29};
    QByteArray ctm;
    // The start time i makes each line unique, so a diff has no equal lines that it could pair up
    // in another way.
    for (int i = 0; i < 30; ++i)
        ctm += "f A " + QByteArray::number(i) + " 1 " + (changed.contains(i) ? "utrecht" : "x") + " 1\n";
    m_dir->write(u"t.ctm"_s, ctm);
    // --plain keeps the byte-order mark and CR LF out of new.ctm. With them, diff would report all
    // 30 lines as changed.
    const Run written = velkaroCli({u"-w"_s, m_words, u"--plain"_s, u"-o"_s, u"new.ctm"_s, u"t.ctm"_s},
                                   workingIn(m_dir->path()));
    QCOMPARE(written.exitCode, 0);
    // The labels replace the file names and time stamps that diff would otherwise put in its
    // header, which could not match the program's output.
    const Run reference = runProgram(diff,
                                     {u"-u"_s, u"--label"_s, u"a/t.ctm"_s, u"--label"_s, u"b/t.ctm"_s, u"t.ctm"_s,
                                      u"new.ctm"_s},
                                     workingIn(m_dir->path()));
    QCOMPARE(reference.exitCode, 1); // they differ
    QCOMPARE(reference.out.count("\n@@ "), 3);
    const Run ours = velkaroCli({u"-w"_s, m_words, u"--diff"_s, u"t.ctm"_s}, workingIn(m_dir->path()));
    QCOMPARE(ours.exitCode, 0);
    QCOMPARE(ours.out, reference.out);
}

// The report takes standard output here, so the rows are expected on standard error even though
// this is a dry run.
void TestCliPipelines::reportToStandardOutput()
{
    m_dir->write(u"t.ctm"_s, "f 1 0.5 0.2 utrecht 0.9\nf 1 0.7 0.2 en 0.8\n");
    // No system dictionary: whether an entry is risky must not depend on the machine.
    m_dir->write(u"dict.txt"_s, "en\n");
    const Run done = velkaroCli({u"-w"_s, m_words, u"--dictionary"_s, u"dict.txt"_s, u"--dry-run"_s, u"--report"_s,
                                 u"-"_s, u"t.ctm"_s},
                                workingIn(m_dir->path()));
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.err, rows({2, 2, 6, 1, 1}));
    // The comparison covers spacing and key order, not just the JSON values. Line numbers in the
    // report start at 1.
    QCOMPARE(done.out, QByteArray("{\"transcripts\": [{\"transcript\": \"t.ctm\", \"rows\": [2, 2, 6, 1, 1], \"entries\": [\n"
                                  "  {\"entry\": \"Utrecht\", \"name\": false, \"hits\": 1, \"risky\": false, \"why\": [], "
                                  "\"lines\": [{\"line\": 1, \"old\": \"utrecht\", \"new\": \"Utrecht\"}]}]}],\n"
                                  "\"leftOut\": []}\n"));
    // "-" has to mean the stream. Taken as a file name, it would have left a file called "-" in
    // the working folder.
    QVERIFY(!QFileInfo::exists(m_dir->path(u"-"_s)));
}

// A failure must not stop the run: c.srt comes after both failing files and is still processed.
// missing.ctm is deliberately not created, and short.ctm has five fields where CTM without --nist
// needs six.
void TestCliPipelines::oneFailingFileOfSeveral()
{
    m_dir->write(u"a.ctm"_s, "f 1 0 1 utrecht 1\n");
    m_dir->write(u"short.ctm"_s, "f 1 0 1 anna\n");
    m_dir->write(u"c.srt"_s, "1\n00:00:01,000 --> 00:00:02,000\nanna\n");
    QVERIFY(QDir(m_dir->path()).mkdir(u"out"_s));
    const Run done = velkaroCli(
        {u"-w"_s, m_words, u"--output-dir"_s, u"out"_s, u"a.ctm"_s, u"missing.ctm"_s, u"short.ctm"_s, u"c.srt"_s},
        workingIn(m_dir->path()));
    // One failed transcript is enough for exit code 1, even though the two others were written.
    QCOMPARE(done.exitCode, 1);
    // The messages themselves as for a single file.
    QCOMPARE(done.err, "velkaro-cli: missing.ctm: Cannot open file \"" + m_dir->path(u"missing.ctm"_s).toUtf8()
                           + "\". No such file or directory.\n"
                             "velkaro-cli: short.ctm: List index out of bounds (5)\n"
                             "velkaro-cli: 2 of 4 transcripts failed\n");
    // Rows 0 and 1 add up per kind of transcript, as in one window session:
    // the short line's words before it count (there are none).
    QCOMPARE(done.out, "a.ctm\n" + rows({1, 1, 6, 1, 1}) + "c.srt\n" + rows({1, 1, 6, 1, 1}));
    // Each kind keeps its own rules within one run: the CTM gets the byte-order mark and CR LF,
    // the srt below keeps its plain LF.
    QCOMPARE(TempFolder::read(m_dir->path(u"out/a.ctm"_s)), bom + "f 1 0 1 Utrecht 1\r\n");
    QCOMPARE(TempFolder::read(m_dir->path(u"out/c.srt"_s)), QByteArray("1\n00:00:01,000 --> 00:00:02,000\nAnna\n"));
    // A transcript that fails must leave no partial result in the output folder.
    QVERIFY(!QFileInfo::exists(m_dir->path(u"out/short.ctm"_s)));
}

// The number in each message is the index, counted from 0, of the first field the line lacks. Four
// fields have indexes 0 to 3, so the message says 4.
void TestCliPipelines::nistRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("transcript");
    QTest::addColumn<QByteArray>("message");
    QTest::addRow("--nist: a line of four fields")
        << QStringList{u"--nist"_s} << QByteArray(";; x\nf A 0 1\n") << QByteArray("List index out of bounds (4)");
    // A comment has to start at the first column. With blanks before it, the line is read as the
    // two fields ;; and x, so index 2 is missing.
    QTest::addRow("--nist: blanks before ;;")
        << QStringList{u"--nist"_s} << QByteArray("  ;; x\n") << QByteArray("List index out of bounds (2)");
    QTest::addRow("without --nist: a comment line")
        << QStringList{} << QByteArray(";; x\nf A 0 1 w 1\n") << QByteArray("List index out of bounds (2)");
    // The same number of fields is accepted with --nist, where the sixth field may be absent.
    QTest::addRow("without --nist: five fields")
        << QStringList{} << QByteArray("f A 0 1 w\n") << QByteArray("List index out of bounds (5)");
}

void TestCliPipelines::nistRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, transcript);
    QFETCH(QByteArray, message);
    const QString in = m_dir->write(u"t.ctm"_s, transcript);
    // With a single transcript the message has no file name and no closing line with totals,
    // unlike in oneFailingFileOfSeveral().
    const Run done = velkaroCli(QStringList{u"-w"_s, m_words, u"--dry-run"_s, in} + options);
    QCOMPARE(done.exitCode, 1);
    QCOMPARE(done.err, "velkaro-cli: " + message + '\n');
    // No rows either: statistics of a transcript that failed must not look like a result.
    QCOMPARE(done.out, QByteArray());
}

void TestCliPipelines::ctmValidatorAcceptsNistOutput()
{
    QString validator = QStandardPaths::findExecutable(u"ctmValidator.pl"_s);
    // The first search covers PATH. Given a list of folders, findExecutable() looks only there, so
    // both calls are needed.
    if (validator.isEmpty())
        validator = QStandardPaths::findExecutable(u"ctmValidator.pl"_s, {u"/usr/lib/sctk/bin"_s});
    if (validator.isEmpty())
        QSKIP("SCTK's ctmValidator.pl is not installed (Debian: sctk)");
    const QString in = m_dir->write(u"nist.ctm"_s, fixtureBytes(u"pipelines/nist.ctm"_s));
    const QString out = m_dir->path(u"out.ctm"_s);
    QCOMPARE(velkaroCli({u"-w"_s, m_words, u"--nist"_s, u"-o"_s, out, in}).exitCode, 0);
    const Run checked = runProgram(validator, {u"-i"_s, out});
    QCOMPARE(checked.err, QByteArray());
    QCOMPARE(checked.exitCode, 0);
    // The validator does refuse what it should: the same text after a
    // byte-order mark.
    const QString withMark = m_dir->write(u"mark.ctm"_s, bom + TempFolder::read(out));
    // Without this check, a validator that accepts anything would let the test pass.
    QCOMPARE(runProgram(validator, {u"-i"_s, withMark}).exitCode, 1);
}

// The names l, t.ctm, x and d are placeholders that this test does not create. The problem has to
// be found in the arguments alone, before a file is opened.
void TestCliPipelines::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("problem");
    QTest::addRow("standard input twice") << QStringList{u"-w"_s, u"l"_s, u"--dry-run"_s, u"-"_s, u"-"_s}
                                          << QByteArray("standard input (-) can be read only once");
    // A file in --output-dir is named after its input, and standard input has no name. A dry run
    // writes nothing and so accepts it.
    QTest::addRow("standard input into --output-dir")
        << QStringList{u"-w"_s, u"l"_s, u"--output-dir"_s, u"d"_s, u"-"_s}
        << QByteArray("standard input (-) has no file name to save under in --output-dir");
    QTest::addRow("--diff and --output - on one stream")
        << QStringList{u"-w"_s, u"l"_s, u"--diff"_s, u"-o"_s, u"-"_s, u"t.ctm"_s}
        << QByteArray("--diff and --output - cannot share standard output");
    QTest::addRow("--report - and --output - on one stream")
        << QStringList{u"-w"_s, u"l"_s, u"--report"_s, u"-"_s, u"-o"_s, u"-"_s, u"t.ctm"_s}
        << QByteArray("--report - and the processed transcript cannot share standard output");
    // A lone "-" writes its transcript to standard output without --output, so it clashes with the
    // report just as the explicit form above does.
    QTest::addRow("--report - and a filter on one stream") << QStringList{u"-w"_s, u"l"_s, u"--report"_s, u"-"_s, u"-"_s}
                                                           << QByteArray("--report - and the processed transcript cannot share standard output");
    QTest::addRow("--report - and --diff on one stream")
        << QStringList{u"-w"_s, u"l"_s, u"--report"_s, u"-"_s, u"--diff"_s, u"t.ctm"_s}
        << QByteArray("--diff and --report - cannot share standard output");
    QTest::addRow("an unknown format") << QStringList{u"-w"_s, u"l"_s, u"--format"_s, u"doc"_s, u"-o"_s, u"x"_s, u"t"_s}
                                       << QByteArray("unknown format \"doc\" (ctm, stm, srt or vtt)");
    // "-" acts as a filter only when it is the sole input. With a second transcript, the output
    // has to be named.
    QTest::addRow("standard input and a file, no output") << QStringList{u"-w"_s, u"l"_s, u"-"_s, u"t.ctm"_s}
                                                          << QByteArray("give either --output or --output-dir");
    // --dry-run does not lift the rule that only one kind of output may be given, although nothing
    // would be written.
    QTest::addRow("both outputs with --dry-run")
        << QStringList{u"-w"_s, u"l"_s, u"--dry-run"_s, u"-o"_s, u"x"_s, u"--output-dir"_s, u"d"_s, u"t.ctm"_s}
        << QByteArray("give either --output or --output-dir");
}

void TestCliPipelines::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, problem);
    const Run done = velkaroCli(arguments);
    QCOMPARE(done.exitCode, 2);
    // Only the problem and the start of the usage text are compared, so the help can change
    // without breaking these rows. QVERIFY2 prints the actual standard error on failure.
    QVERIFY2(done.err.startsWith("velkaro-cli: " + problem + "\n\nUsage:"), done.err.constData());
    QCOMPARE(done.out, QByteArray());
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCliPipelines)
#include "tst_cli_pipelines.moc"
