/*
 * Checks how text files are read into lines and written back, using real files in a temporary
 * folder. The read tests put raw bytes on disk and compare the lines or the error message that
 * TextFile gives; the write tests compare the bytes left on disk. QTest calls init() before each
 * test function and each data row, so a row starts in a fresh folder and sees no files of the row
 * before. A function ending in _data fills the rows that the test of the same name takes with
 * QFETCH. Two tests go past fixed rows and aim at the edges of a 64-byte step.
 */
#include "SortedWordList.h"
#include "TestFixture.h"
#include "TextFile.h"
#include "VelkaroError.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <iterator>

using namespace Qt::StringLiterals;

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readLines_data();
    void readLines();
    void refusesMalformedUtf8_data();
    void refusesMalformedUtf8();
    void cutsAsTheTextWouldBeCut();
    void refusesMalformedUtf8Anywhere();
    void cannotOpen_data();
    void cannotOpen();
    void refusesTwoGigabytes();
    void sortedListKeepsFirstSpelling();
    void write_data();
    void write();
    void failingWriteKeepsOldFile_data();
    void failingWriteKeepsOldFile();

private:
    QString path(const QString &name = QString()) const { return m_dir->path(name); }
    // The name is the same on each call, so the loops below rely on a later call replacing the
    // earlier content.
    QString fileWith(const QByteArray &bytes) { return m_dir->write(u"file.txt"_s, bytes); }

    // Null until init() has run; path() and fileWith() use it without a check.
    std::unique_ptr<TempFolder> m_dir;
};

void TestTextFile::init()
{
    // The new folder is made before the assignment destroys the previous one.
    m_dir = std::make_unique<TempFolder>();
}

void TestTextFile::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::addRow("empty file") << QByteArray() << QStringList{};
    QTest::addRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    // A break ends a line, even an empty one, so this file has one line where the empty file has
    // none.
    QTest::addRow("one line break") << QByteArray("\n") << QStringList{QString()};
    QTest::addRow("CR LF, LF and CR") << QByteArray("a\r\nb\nc\rd") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::addRow("final break adds no line") << QByteArray("a\r\n") << QStringList{u"a"_s};
    // LF ends "a", then CR ends an empty line. Only the order CR LF counts as one break.
    QTest::addRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::addRow("empty lines inside kept") << QByteArray("a\n\n\nb\n") << QStringList{u"a"_s, QString(), QString(), u"b"_s};
    QTest::addRow("blanks are not trimmed") << QByteArray(" a \t\n") << QStringList{u" a \t"_s};
    // The first three bytes are dropped. The second mark and the one that opens line two come
    // through as U+FEFF.
    QTest::addRow("byte-order mark skipped once")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\n\xEF\xBB\xBFy") << QStringList{u"\uFEFFx"_s, u"\uFEFFy"_s};
    // The length is given because the constructor would otherwise stop at the NUL.
    QTest::addRow("NUL is a character") << QByteArray("a\0b\n", 4) << QStringList{QStringLiteral("a\u0000b")};
    QTest::addRow("multi-byte text") << QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80")
                                     << QStringList{u"caf\u00E9 \U0001F600"_s};
}

void TestTextFile::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(TextFile::readLines(fileWith(bytes)), lines);
}

void TestTextFile::refusesMalformedUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("Latin-1 letter") << QByteArray("caf\xE9\n");
    QTest::addRow("UTF-16 with its mark") << QByteArray("\xFF\xFEu\0t\0", 6);
    // C0 80 spells U+0000 in two bytes, where UTF-8 allows just the one-byte form.
    QTest::addRow("overlong NUL") << QByteArray("a\xC0\x80");
    QTest::addRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
    // These bytes work out to U+110000, one past the last code point.
    QTest::addRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::addRow("FE byte") << QByteArray("ok\n\xFE");
    QTest::addRow("truncated at the end") << QByteArray("ok\n\xE2\x82");
    // Without the LF these bytes are a euro sign. Checking must not skip the break and join the
    // halves.
    QTest::addRow("sequence cut by a line break") << QByteArray("\xE2\n\x82\xAC");
}

void TestTextFile::refusesMalformedUtf8()
{
    QFETCH(QByteArray, bytes);
    TextLines list;
    list.add(u"before"_s);
    // The exception leaves read() before the assignment takes place, so the list must still hold
    // its old line.
    QCOMPARE(errorOf([&] { list = TextFile::read(fileWith(bytes)); }), noMappingMessage());
    QCOMPARE(list.entries(), QStringList{u"before"_s});
}

// The file is cut in 64-byte steps, the multi-byte sequences of any step
// checked on their own: random texts of line breaks, ASCII and multi-byte
// letters must come out as cutting the decoded text at CR LF, LF or CR.
void TestTextFile::cutsAsTheTextWouldBeCut()
{
    // CR and LF also meet by chance when drawn one after the other. The run of 40 letters pushes
    // later pieces across a step's edge, and the NUL is built by count because a literal would end
    // at it.
    const QByteArray pieces[] = {"a", "word ", "\r", "\n", "\r\n", "\n\r", "\xC3\xA9", "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", QByteArray(1, '\0'), QByteArray(40, 'x')};
    // The fixed seed makes a failing round come back on the next run.
    QRandomGenerator random(4242);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        const int length = random.bounded(300);
        // The length is a lower bound: the last piece may run up to 39 bytes past it. Length 0
        // gives an empty file.
        while (bytes.size() < length)
            bytes += pieces[random.bounded(int(std::size(pieces)))];

        // Only the first byte-order mark is skipped; a later one is U+FEFF.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        // CR LF has to go first. If lone CRs were replaced before it, "a\r\nb" would gain an empty
        // line in the middle.
        text.replace(u"\r\n"_s, u"\n"_s);
        text.replace(u'\r', u'\n');
        QStringList expected = text.split(u'\n');
        // split() gives one piece more than there are breaks: "a\n" gives "a" and "", and an empty
        // text gives one "". That last piece is no line of the file.
        if (text.endsWith(u'\n') || text.isEmpty())
            expected.removeLast();

        QCOMPARE(TextFile::readLines(fileWith(bytes)), expected);
    }
}

void TestTextFile::refusesMalformedUtf8Anywhere()
{
    // A stray continuation byte at every place of a text longer than one
    // 64-byte step, in the middle of a step and right at its edges.
    for (int at = 0; at < 140; ++at) {
        QByteArray bytes(150, 'a');
        for (int i = 9; i < bytes.size(); i += 10)
            bytes[i] = '\n';
        // Overwrites a letter or, at 9, 19 and so on, a line break. The places include 63, 64, 127
        // and 128, on both sides of two step edges.
        bytes[at] = char(0x80);
        QCOMPARE(errorOf([&] { TextFile::readLines(fileWith(bytes)); }), noMappingMessage());
    }
    // Each kind of malformed sequence at every place around the first step's
    // end, among well-formed letters of two, three and four bytes.
    const QByteArray malformed[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFE", "\xE2\x82" "a",
                                    "\xE2\n\x82\xAC", "\xC3"};
    for (const QByteArray &bad : malformed) {
        // The four-byte letter fills bytes 49 to 52, so inserting at 50, 51 or 52 also tears a
        // well-formed sequence apart.
        for (int at = 40; at < 90; ++at) {
            QByteArray bytes = QByteArray(3, 'a') + "\xC3\xA9\n" + QByteArray(20, 'b') + "\xE2\x82\xAC"
                + QByteArray(20, 'c') + "\xF0\x9F\x98\x80\n" + QByteArray(80, 'd') + "\xC3\xA9";
            bytes.insert(at, bad);
            // A failure prints the input percent-encoded, as the comparison alone would not tell
            // which sequence and place it was.
            QVERIFY2(errorOf([&] { TextFile::readLines(fileWith(bytes)); }) == noMappingMessage(),
                     bytes.toPercentEncoding().constData());
        }
    }
}

void TestTextFile::cannotOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addRow("missing file") << u"missing.txt"_s << u"No such file or directory"_s;
    QTest::addRow("a directory") << u"sub"_s << u"file to open is a directory"_s;
}

void TestTextFile::cannotOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir(path()).mkdir(u"sub"_s));
    // A relative name is shown made absolute against the working directory.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(path());
    TextLines list;
    list.add(u"before"_s);
    const QString message = errorOf([&] { list = TextFile::read(name); });
    // Put back before the first QCOMPARE below, which returns from the function on failure and
    // would leave the process in this folder for the tests that follow.
    QDir::setCurrent(previous);
    QCOMPARE(message, u"Cannot open file \"%1\". %2"_s.arg(path(name), reason));
    QCOMPARE(list.count(), 1);
}

void TestTextFile::refusesTwoGigabytes()
{
    const QString name = path(u"huge.ctm"_s);
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Exactly 2 GiB, the smallest size the message speaks of.
    if (!f.resize(qint64(2) * 1024 * 1024 * 1024)) // sparse: no disk space used
        QSKIP("the file system cannot hold a sparse 2 GiB file");
    f.close();
    QCOMPARE(errorOf([&] { TextFile::readLines(name); }),
             u"Cannot open file \"%1\". Files of 2 GiB or more are not supported"_s.arg(name));
}

void TestTextFile::sortedListKeepsFirstSpelling()
{
    SortedWordList list;
    // Five lines become three: case is ignored, so the later utrecht and Amsterdam are dropped,
    // and the empty line sorts first.
    list.assign(TextFile::read(fileWith("Utrecht\r\namsterdam\r\nutrecht\r\n\r\nAmsterdam\r\n")));
    QCOMPARE(list.entries(), (QStringList{QString(), u"amsterdam"_s, u"Utrecht"_s}));
}

void TestTextFile::write_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QByteArray>("bytes");
    // Without lines just the mark is written, with no line break after it.
    QTest::addRow("empty list") << QStringList{} << false << QByteArray("\xEF\xBB\xBF");
    QTest::addRow("mark and CR LF after every line")
        << QStringList{u"a"_s, QString(), u"caf\u00E9"_s} << false << QByteArray("\xEF\xBB\xBF" "a\r\n\r\ncaf\xC3\xA9\r\n");
    QTest::addRow("plain") << QStringList{u"a"_s, u"b"_s} << true << QByteArray("a\nb\n");
}

void TestTextFile::write()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, plain);
    QFETCH(QByteArray, bytes);
    // The longer old content would show as a tail if writing did not cut the file down.
    const QString name = fileWith("old content that is longer than the new one");
    TextFile::write(name, lines, plain ? TextFile::Format{false, false} : TextFile::Format{});
    QCOMPARE(TempFolder::read(name), bytes);
    QCOMPARE(TextFile::readLines(name), lines);
}

void TestTextFile::failingWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addRow("folder does not exist") << u"nofolder/out.ctm"_s
        << u"Cannot create file \"%1\". No such file or directory"_s;
    QTest::addRow("target is a directory") << u"sub"_s << u"Cannot create file \"%1\". Filename refers to a directory"_s;
    QTest::addRow("empty name") << QString() << u"Cannot create file \"\". No such file or directory"_s;
}

void TestTextFile::failingWriteKeepsOldFile()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QVERIFY(QDir(path()).mkdir(u"sub"_s));
    // An empty name is passed on as it is, since path() would turn it into the folder itself.
    const QString target = name.isEmpty() ? name : path(name);
    // The message of the empty name has no %1, so arg() leaves its text as it stands.
    QCOMPARE(errorOf([&] { TextFile::write(target, QStringList{u"x"_s}); }), message.arg(target));
    // The filter leaves out the folder sub, so anything listed here would be a file that the
    // failed write left behind.
    QCOMPARE(QDir(path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
