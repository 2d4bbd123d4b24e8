// Faults underneath the user's actions: every one must end in the program's
// own message through the failure display, and no file may be lost or
// damaged that the action did not mean to write.

#include "RecordingDisplay.h"
#include "TestFixture.h"
#include "TextFile.h"
#include "VelkaroError.h"
#include "VelkaroLogic.h"
#include "VelkaroSettingsLogic.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray transcript = "j 1 0.00 0.45 utrecht 0.57\r\nj 1 0.50 0.18 \"den haag\" 0.84\r\n";
const QByteArray capitalWords = "\xEF\xBB\xBFUtrecht\r\nDen Haag\r\n";

QByteArray contentOf(const QString &fileName)
{
    return TempFolder::read(fileName);
}

// A file system of `kib` KiB at `folder`, in a mount namespace of this
// process alone, so it goes away with the process whatever happens. Needs
// root (or CAP_SYS_ADMIN); returns false where that is not had.
bool mountSmallFileSystem(const QString &folder, int kib)
{
    static const bool ownNamespace =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownNamespace)
        return false;
    const QByteArray options = "size=" + QByteArray::number(kib) + "k";
    return mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

// Writes to `fileName` until the device is full.
void fillDevice(const QString &fileName)
{
    QFile filler(fileName);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        qFatal("cannot create the filler");
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void saveTranscriptFails_data();
    void saveTranscriptFails();
    void saveCapitalWordsOnFullDevice();
    void readDirectory_data();
    void readDirectory();
    void capitalWordFileWithNul();
    void capitalWordFileOfLineBreaks();
    void settingsFileIsDirectory();

private:
    QString path(const QString &name) const { return m_dir->path(name); }
    void writeFile(const QString &fileName, const QByteArray &bytes) const { m_dir->write(fileName, bytes); }
    // A logic with the capital-word file and the transcript read and
    // processed, ready to save.
    void openAndProcess();
    bool mountSmall(const QString &folder);

    std::unique_ptr<TempFolder> m_dir;
    QStringList m_mounts;
    std::unique_ptr<RecordingDisplay> m_display;
    std::unique_ptr<VelkaroLogic> m_logic;
};

void TestFaults::init()
{
    m_logic.reset();
    m_display = std::make_unique<RecordingDisplay>();
    m_logic = std::make_unique<VelkaroLogic>(*m_display);
    m_dir = std::make_unique<TempFolder>();
    m_logic->FormCreate();
}

void TestFaults::cleanup()
{
    // The folder can only go once nothing is mounted in it.
    for (const QString &folder : std::as_const(m_mounts))
        umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    m_mounts.clear();
    m_logic.reset();
    m_dir.reset();
}

bool TestFaults::mountSmall(const QString &folder)
{
    if (!mountSmallFileSystem(folder, 64))
        return false;
    m_mounts.append(folder);
    return true;
}

void TestFaults::openAndProcess()
{
    writeFile(path(u"words.txt"_s), capitalWords);
    writeFile(path(u"in.ctm"_s), transcript);
    m_display->openAnswers = {path(u"words.txt"_s), path(u"in.ctm"_s)};
    QVERIFY(m_logic->runHandler([&] { m_logic->btWoordfileClick(); }));
    QVERIFY(m_logic->runHandler([&] { m_logic->miOpenCTMClick(); }));
    QVERIFY(m_logic->runHandler([&] { m_logic->miProcessClick(); }));
    QCOMPARE(m_logic->session().deCTM().lines().entries(),
             (QStringList{u"j 1 0.00 0.45 Utrecht 0.57"_s, u"j 1 0.50 0.18 \"Den Haag\" 0.84"_s}));
}

void TestFaults::saveTranscriptFails_data()
{
    QTest::addColumn<QString>("target");      // relative to the test folder, or absolute
    QTest::addColumn<QByteArray>("oldContent"); // of an existing target; empty: none
    QTest::addColumn<bool>("fullDevice");      // the target's folder is a full file system
    QTest::addColumn<QString>("message");

    QTest::addRow("folder does not exist") << u"missing/out.ctm"_s << QByteArray() << false
                                           << u"Cannot create file \"%1\". No such file or directory."_s;
    QTest::addRow("target is a directory") << u"folder"_s << QByteArray() << false
                                           << u"Cannot create file \"%1\". Filename refers to a directory."_s;
    QTest::addRow("full file system, existing target")
        << u"small/out.ctm"_s << QByteArray("old transcript\r\n") << true << u"Stream write error."_s;
    QTest::addRow("full device written directly") << u"/dev/full"_s << QByteArray() << false
                                                  << u"Stream write error."_s;
}

void TestFaults::saveTranscriptFails()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, oldContent);
    QFETCH(bool, fullDevice);
    QFETCH(QString, message);

    openAndProcess();
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    QVERIFY(QDir(m_dir->path()).mkdir(u"small"_s));
    const QString fileName = QDir::isAbsolutePath(target) ? target : path(target);
    if (fullDevice) {
        if (!mountSmall(path(u"small"_s)))
            QSKIP("mounting a small file system needs root");
        writeFile(fileName, oldContent);
        fillDevice(path(u"small/filler"_s));
    } else if (!oldContent.isEmpty()) {
        writeFile(fileName, oldContent);
    }
    const auto before = snapshot(m_dir->path(), Recurse::No);
    const auto smallBefore = snapshot(path(u"small"_s), Recurse::No);
    const QStringList lines = m_logic->session().deCTM().lines().entries();

    m_display->saveAnswers = {fileName};
    QVERIFY(!m_logic->runHandler([&] { m_logic->miSaveClick(); }));
    QCOMPARE(m_display->failures, QStringList{message.contains(u"%1"_s) ? message.arg(fileName) : message});
    // Nothing written, nothing left behind, the old target intact, and the
    // transcript still in memory to be saved elsewhere.
    QCOMPARE(snapshot(m_dir->path(), Recurse::No), before);
    QCOMPARE(snapshot(path(u"small"_s), Recurse::No), smallBefore);
    if (!oldContent.isEmpty())
        QCOMPARE(contentOf(fileName), oldContent);
    QCOMPARE(contentOf(path(u"in.ctm"_s)), transcript);
    QCOMPARE(m_logic->session().deCTM().lines().entries(), lines);

    m_display->saveAnswers = {path(u"elsewhere.ctm"_s)};
    QVERIFY(m_logic->runHandler([&] { m_logic->miSaveClick(); }));
    QCOMPARE(TextFile::readLines(path(u"elsewhere.ctm"_s)), lines);
}

void TestFaults::saveCapitalWordsOnFullDevice()
{
    QVERIFY(QDir(m_dir->path()).mkdir(u"small"_s));
    if (!mountSmall(path(u"small"_s)))
        QSKIP("mounting a small file system needs root");
    const QString words = path(u"small/words.txt"_s);
    writeFile(words, capitalWords);
    m_display->openAnswers = {words};
    QVERIFY(m_logic->runHandler([&] { m_logic->btWoordfileClick(); }));
    m_display->edits[Edit::edZoek] = u"Leiden"_s;
    QVERIFY(m_logic->runHandler([&] { m_logic->btAddWoordClick(); }));
    fillDevice(path(u"small/filler"_s));
    const auto before = snapshot(path(u"small"_s), Recurse::No);
    m_display->labels[Label::laFooter2] = u"unchanged"_s;

    QVERIFY(!m_logic->runHandler([&] { m_logic->btSaveWoordenClick(); }));
    QCOMPARE(m_display->failures, QStringList{u"Stream write error."_s});
    QCOMPARE(snapshot(path(u"small"_s), Recurse::No), before);
    QCOMPARE(contentOf(words), capitalWords);
    QCOMPARE(m_display->label(Label::laFooter2), u"unchanged"_s);
    QCOMPARE(m_logic->session().deHoofd().entries(), (QStringList{u"Den Haag"_s, u"Leiden"_s, u"Utrecht"_s}));
}

void TestFaults::readDirectory_data()
{
    QTest::addColumn<bool>("transcript"); // else the capital-word file
    QTest::addRow("transcript") << true;
    QTest::addRow("capital-word file") << false;
}

void TestFaults::readDirectory()
{
    QFETCH(bool, transcript);
    openAndProcess();
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    const VelkaroState before = m_logic->state();
    const QStringList linesBefore = m_logic->session().deCTM().lines().entries();
    const QStringList listBefore = m_logic->session().deHoofd().entries();
    const QString folder = path(u"folder"_s);

    m_display->openAnswers = {folder};
    QVERIFY(!m_logic->runHandler([&] {
        transcript ? m_logic->miOpenCTMClick() : m_logic->btWoordfileClick();
    }));
    QCOMPARE(m_display->failures, QStringList{u"Cannot open file \"%1\". file to open is a directory."_s.arg(folder)});
    // What was read before stays, under its own name.
    const VelkaroState &after = m_logic->state();
    QCOMPARE(m_logic->session().deCTM().lines().entries(), linesBefore);
    QCOMPARE(m_logic->session().deHoofd().entries(), listBefore);
    QCOMPARE(after.fnCTM, before.fnCTM);
    QCOMPARE(after.fnWoorden, before.fnWoorden);
    QVERIFY(QFileInfo(folder).isDir());
}

void TestFaults::capitalWordFileWithNul()
{
    // The collation ignores the NUL, so "Ut<NUL>recht" equals utrecht; it is
    // read, shown and saved as it is, but never written into a transcript
    // line, where the NUL would end the line for every later reading.
    const QString fixture = QFINDTESTDATA("testdata/wordlists/nul-in-entry.txt");
    QVERIFY(!fixture.isEmpty());
    writeFile(path(u"words.txt"_s), contentOf(fixture));
    writeFile(path(u"in.ctm"_s), transcript);
    m_display->openAnswers = {path(u"words.txt"_s), path(u"in.ctm"_s), path(u"saved.ctm"_s)};
    QVERIFY(m_logic->runHandler([&] { m_logic->btWoordfileClick(); }));
    const QString withNul = u"Ut"_s + QChar(0) + u"recht"_s;
    QCOMPARE(m_logic->session().deHoofd().entries(), (QStringList{u"Den Haag"_s, withNul}));
    QCOMPARE(m_display->lbHLW, (QStringList{u"Den Haag"_s, withNul}));
    QCOMPARE(m_display->label(Label::laFooter3), u"2 Capital words read"_s);

    QVERIFY(m_logic->runHandler([&] { m_logic->miOpenCTMClick(); }));
    QVERIFY(m_logic->runHandler([&] { m_logic->miProcessClick(); }));
    QCOMPARE(m_logic->session().deCTM().lines().entries(),
             (QStringList{u"j 1 0.00 0.45 utrecht 0.57"_s, u"j 1 0.50 0.18 \"Den Haag\" 0.84"_s}));
    QCOMPARE(m_display->row(3), u"1|Number of unique words that will be replaced"_s);
    QCOMPARE(m_display->meVervangen, QStringList{u"Den Haag"_s});

    // The saved transcript opens again with all its fields.
    m_display->saveAnswers = {path(u"saved.ctm"_s)};
    QVERIFY(m_logic->runHandler([&] { m_logic->miSaveClick(); }));
    QVERIFY(m_logic->runHandler([&] { m_logic->miOpenCTMClick(); }));
    QVERIFY(m_display->failures.isEmpty());

    // Saving the list keeps the NUL: nothing of the user's file is lost.
    QVERIFY(m_logic->runHandler([&] { m_logic->btSaveWoordenClick(); }));
    QCOMPARE(contentOf(path(u"words.txt"_s)), QByteArray("\xEF\xBB\xBF" "Den Haag\r\nUt\0recht\r\n", 23));
}

void TestFaults::capitalWordFileOfLineBreaks()
{
    writeFile(path(u"words.txt"_s), "\r\n\n\r\r\n\n");
    writeFile(path(u"in.ctm"_s), transcript);
    m_display->openAnswers = {path(u"words.txt"_s), path(u"in.ctm"_s)};
    QVERIFY(m_logic->runHandler([&] { m_logic->btWoordfileClick(); }));
    QVERIFY(m_logic->session().deHoofd().isEmpty());
    QCOMPARE(m_display->row(2), u"0|Number of words in the Hoofdletterlijst"_s);
    QCOMPARE(m_display->label(Label::laNumHLW), u"0 Hoofdletterwoorden"_s);
    QCOMPARE(m_display->label(Label::laFooter3), u"0 Capital words read"_s);
    QVERIFY(m_display->lbHLW.isEmpty());

    QVERIFY(m_logic->runHandler([&] { m_logic->miOpenCTMClick(); }));
    QVERIFY(m_logic->runHandler([&] { m_logic->miProcessClick(); }));
    QCOMPARE(m_display->row(3), u"0|Number of unique words that will be replaced"_s);
    QCOMPARE(m_display->row(4), u"0|Total amount of words that was replaced"_s);
    QCOMPARE(m_logic->session().deCTM().lines().entries(), TextFile::readLines(path(u"in.ctm"_s)));
    QVERIFY(m_display->failures.isEmpty());
}

void TestFaults::settingsFileIsDirectory()
{
    // Not a file, so taken for a first start: the new settings cannot be
    // saved over the folder, and the folder and what it holds stay.
    const QString settings = path(u"config/Velkaro/velkarosetting.xml"_s);
    QVERIFY(QDir().mkpath(settings));
    writeFile(settings + u"/keep.txt"_s, "mine");
    RecordingDisplay display;
    VelkaroLogic logic(display);
    VelkaroSettingsLogic settingsStep(logic);
    const QString message = errorOf([&] { logic.FormCreate(); });

    QCOMPARE(message, u"Cannot create file \"%1\". Filename refers to a directory"_s.arg(settings));
    QVERIFY(QFileInfo(settings).isDir());
    QCOMPARE(QDir(settings).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{u"keep.txt"_s});
    QCOMPARE(contentOf(settings + u"/keep.txt"_s), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
