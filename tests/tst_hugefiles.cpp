// Transcripts far larger than any test fixture: each case writes some
// 300 MB, so they run under the ctest label "slow" (ctest -LE slow skips
// them).

#include "RecordingDisplay.h"
#include "TestFixture.h"
#include "VelkaroLogic.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray capitalWords = "\xEF\xBB\xBFUtrecht\r\nDen Haag\r\n";

} // namespace

class TestHugeFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void hugeSingleLine_data();
    void hugeSingleLine();
    void endlessDevice_data();
    void endlessDevice();

private:
    TempFolder m_dir;
    std::unique_ptr<RecordingDisplay> m_display;
    std::unique_ptr<VelkaroLogic> m_logic;
};

void TestHugeFiles::init()
{
    m_display = std::make_unique<RecordingDisplay>();
    m_logic = std::make_unique<VelkaroLogic>(*m_display);
    m_logic->FormCreate();
}

void TestHugeFiles::cleanup()
{
    m_logic.reset();
    m_display.reset();
}

void TestHugeFiles::hugeSingleLine_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("message");
    // One word of some 300 MB: a binary or a wrongly joined file opened as a
    // transcript.
    QTest::addRow("one giant field") << QByteArray("\xEF\xBB\xBF") << false << u"List index out of bounds (2)"_s;
    // A transcript line whose last field runs for 300 MB, no line break at
    // the end: read, processed, saved and read back whole.
    QTest::addRow("giant last field") << QByteArray("j 1 0.00 0.45 utrecht 0.") << true << QString();
}

void TestHugeFiles::hugeSingleLine()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, readable);
    QFETCH(QString, message);

    constexpr qint64 size = qint64(300) * 1000 * 1000;
    const QString fileName = m_dir.path(u"huge.ctm"_s);
    {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(head) == head.size());
        const QByteArray block(1 << 20, '5');
        for (qint64 written = head.size(); written < size; written += block.size())
            QVERIFY(f.write(block.constData(), qMin<qint64>(block.size(), size - written)) > 0);
    }
    m_dir.write(u"words.txt"_s, capitalWords);
    m_display->openAnswers = {m_dir.path(u"words.txt"_s), fileName};
    QVERIFY(m_logic->runHandler([&] { m_logic->btWoordfileClick(); }));

    const bool opened = m_logic->runHandler([&] { m_logic->miOpenCTMClick(); });
    QCOMPARE(opened, readable);
    if (!readable) {
        QCOMPARE(m_display->failures, QStringList{message});
        QCOMPARE(m_logic->session().deCTM().lineCount(), 1);
        return;
    }
    QCOMPARE(m_display->cell(0, 0), u"1"_s);
    QVERIFY(m_logic->runHandler([&] { m_logic->miProcessClick(); }));
    QCOMPARE(m_display->meVervangen, QStringList{u"Utrecht"_s});
    const QString saved = m_dir.path(u"saved.ctm"_s);
    m_display->saveAnswers = {saved};
    QVERIFY(m_logic->runHandler([&] { m_logic->miSaveClick(); }));
    // Byte-order mark and CR LF added, "utrecht" now "Utrecht".
    QCOMPARE(QFileInfo(saved).size(), size + 3 + 2);
    QFile back(saved);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.read(29), QByteArray("\xEF\xBB\xBFj 1 0.00 0.45 Utrecht 0.55"));
    QVERIFY(back.seek(back.size() - 4));
    QCOMPARE(back.read(4), QByteArray("55\r\n"));
    QVERIFY(m_display->failures.isEmpty());
}

void TestHugeFiles::endlessDevice_data()
{
    QTest::addColumn<bool>("transcript"); // else the capital-word file
    QTest::addRow("transcript") << true;
    QTest::addRow("capital-word file") << false;
}

void TestHugeFiles::endlessDevice()
{
    // /dev/zero has no size to check up front: the limit holds while
    // reading, after 2 GiB, and what was open before stays.
    QFETCH(bool, transcript);
    m_display->openAnswers = {u"/dev/zero"_s};
    QVERIFY(!m_logic->runHandler([&] { transcript ? m_logic->miOpenCTMClick() : m_logic->btWoordfileClick(); }));
    QCOMPARE(m_display->failures,
             QStringList{u"Cannot open file \"/dev/zero\". Files of 2 GiB or more are not supported."_s});
    QCOMPARE(m_logic->session().deCTM().lineCount(), 0);
    QCOMPARE(m_logic->session().deHoofd().count(), 0);
}

QTEST_GUILESS_MAIN(TestHugeFiles)
#include "tst_hugefiles.moc"
