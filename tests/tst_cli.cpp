#include "TestFixture.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray bom("\xEF\xBB\xBF");

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run velkaroCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELKARO_CLI), arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void processesOneTranscript_data();
    void processesOneTranscript();
    void processesSeveralIntoFolder();
    void jobsGiveTheSameRun();
    void failureLeavesOutputUntouched_data();
    void failureLeavesOutputUntouched();
    void usageErrors_data();
    void usageErrors();

private:
    std::unique_ptr<TempFolder> m_dir;
    QString m_list;
    QString m_transcript;
};

void TestCli::init()
{
    m_dir = std::make_unique<TempFolder>();
    m_list = m_dir->write(u"Hoofdletters.txt"_s, "Utrecht\nDen Haag\n");
    m_transcript = m_dir->write(u"t.ctm"_s, "f 1 0.5 0.2 utrecht 0.9\nf\t1 0.7 0.2 en 0.8\r\nf 1 0.9 0.2 \"den haag\" 0.7\n");
}

void TestCli::processesOneTranscript_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QByteArray>("written");
    QTest::addRow("as the window saves")
        << QStringList{} << bom + "f 1 0.5 0.2 Utrecht 0.9\r\nf\t1 0.7 0.2 en 0.8\r\nf 1 0.9 0.2 \"Den Haag\" 0.7\r\n";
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
        for (int line = 0; line < 50 + i; ++line)
            text += "f 1 0.5 0.2 " + QByteArray(line % 3 ? "new" : (line % 2 ? "york" : "utrecht")) + " 0.9\n";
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

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
