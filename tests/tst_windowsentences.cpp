// The window's side of capitals at sentence starts, driven through the
// recording display: Process with the option on, the review's group of
// sentence starts, and the model learned with the learning dialog.

#include "LogicTest.h"
#include "TestFixture.h"
#include "VelkaroLogic.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two channels of one recording. Line 0 starts its channel, lines 4 and 7
// follow a pause of 0.75 s or more, line 9 starts the second channel; line
// 7 is a word of the list, whose spelling wins there.
const QByteArray transcript = "r 1 0.00 0.30 we 0.9\n"
                              "r 1 0.40 0.30 met 0.9\n"
                              "r 1 0.80 0.30 in 0.9\n"
                              "r 1 1.20 0.30 utrecht 0.9\n"
                              "r 1 2.50 0.30 so 0.9\n"
                              "r 1 2.90 0.30 we 0.9\n"
                              "r 1 3.30 0.30 left 0.9\n"
                              "r 1 4.50 0.30 utrecht 0.9\n"
                              "r 1 4.90 0.30 again 0.9\n"
                              "r 2 5.00 0.30 hello 0.9\n";
const QList<int> sentenceLines{0, 4, 9};
const QByteArray capitalWords = "Utrecht\n";

// The line with its word (field 5) capitalised.
QString capitalised(const QString &line)
{
    QStringList fields = line.split(u' ');
    fields[4] = fields[4].left(1).toUpper() + fields[4].mid(1);
    return fields.join(u' ');
}

} // namespace

class TestWindowSentences : public LogicTest
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void processWritesCapitalsAndKeepsTheRows();
    void reviewPutsBackSentenceStarts_data();
    void reviewPutsBackSentenceStarts();
    void learnedModelIsUsed();

private:
    void start();
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < 5; ++r)
            out.append(m_display->row(r));
        return out;
    }
};

void TestWindowSentences::init()
{
    // No word list: nothing of the list is risky, so a review holds only
    // the sentence starts.
    startLogic();
}

void TestWindowSentences::cleanup()
{
    stopLogic();
}

void TestWindowSentences::start()
{
    QVERIFY(m_logic->runHandler([this] { m_logic->FormCreate(); }));
    m_display->openAnswers.append(m_dir->write(u"list.txt"_s, capitalWords));
    QVERIFY(m_logic->runHandler([this] { m_logic->btWoordfileClick(); }));
}

void TestWindowSentences::processWritesCapitalsAndKeepsTheRows()
{
    start();
    QVERIFY(!m_logic->state().sentenceStarts); // off by default
    open(transcript);
    const QStringList before = ctmLines();
    process();
    const QStringList listOnly = ctmLines();
    const QStringList rowsListOnly = rows();
    const QStringList memoListOnly = m_display->meVervangen;
    QCOMPARE(rowsListOnly.at(4), u"2|Total amount of words that was replaced"_s);
    // Off: nothing but the list's words, and no review.
    for (int line : sentenceLines)
        QCOMPARE(listOnly.at(line), before.at(line));
    QVERIFY(!m_display->btReviewRiskyEnabled);

    // A new window with the option on (rows 0 and 1 add up over the
    // transcripts one window opens).
    restartLogic();
    start();
    m_logic->applySentenceStarts(true, QString());
    QCOMPARE(m_display->checkBoxes.value(CheckBox::cbSentenceStarts), true);
    open(transcript);
    process();

    QStringList expected = listOnly;
    for (int line : sentenceLines)
        expected[line] = capitalised(before.at(line));
    QCOMPARE(ctmLines(), expected);
    // The rows and the memo count the list's work alone.
    QCOMPARE(rows(), rowsListOnly);
    QCOMPARE(m_display->meVervangen, memoListOnly);
    QCOMPARE(m_display->label(Label::laFooter3),
             u"3 capitals written at sentence starts after pauses of 0.75 s; review them on Elaborate Woordenfile"_s);
    QVERIFY(m_display->btReviewRiskyEnabled);
}

void TestWindowSentences::reviewPutsBackSentenceStarts_data()
{
    QTest::addColumn<bool>("untickGroup");
    QTest::addColumn<QList<int>>("untickLines");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QList<int>>("putBack");
    QTest::addColumn<QString>("footer");

    const QString all = u"3 capitals written at sentence starts after pauses of 0.75 s"_s;
    const QString review = u"; review them on Elaborate Woordenfile"_s;
    QTest::addRow("the group unticked") << true << QList<int>() << true << sentenceLines
                                        << all + u", 3 put back"_s + review;
    QTest::addRow("one start unticked") << false << QList<int>{4} << true << QList<int>{4}
                                        << all + u", 1 put back"_s + review;
    QTest::addRow("Cancel") << true << QList<int>() << false << QList<int>() << all + review;
}

void TestWindowSentences::reviewPutsBackSentenceStarts()
{
    QFETCH(bool, untickGroup);
    QFETCH(QList<int>, untickLines);
    QFETCH(bool, accept);
    QFETCH(QList<int>, putBack);
    QFETCH(QString, footer);

    start();
    m_logic->applySentenceStarts(true, QString());
    open(transcript);
    const QStringList before = ctmLines();
    process();
    const QStringList after = ctmLines();
    const QStringList rowsAfter = rows();
    const QStringList memoAfter = m_display->meVervangen;

    m_display->riskAnswers.append([&](RiskReview &r) {
        for (RiskReview::Entry &e : r.entries) {
            if (!e.sentenceStarts)
                continue;
            e.ticked = !untickGroup;
            for (RiskReview::Occurrence &o : e.occurrences)
                o.ticked = !untickLines.contains(int(o.line));
        }
        return accept;
    });
    QVERIFY(m_logic->runHandler([this] { m_logic->btReviewRiskyClick(); }));

    // One group, last, with each start in its context.
    const RiskReview &shown = m_display->riskReviews.at(0);
    QCOMPARE(shown.entries.size(), size_t(1));
    const RiskReview::Entry &group = shown.entries.back();
    QVERIFY(group.sentenceStarts);
    QCOMPARE(group.hits, qsizetype(3));
    QCOMPARE(shown.replacedLines(), qsizetype(0)); // none of the list's
    QStringList occurrences;
    for (const RiskReview::Occurrence &o : group.occurrences)
        occurrences.append(u"%1 %2->%3"_s.arg(o.line).arg(o.original, o.replacement));
    QCOMPARE(occurrences, (QStringList{u"0 we->We"_s, u"4 so->So"_s, u"9 hello->Hello"_s}));

    QStringList expected = after;
    for (int line : std::as_const(putBack))
        expected[line] = before.at(line);
    QCOMPARE(ctmLines(), expected);
    QCOMPARE(rows(), rowsAfter);
    QCOMPARE(m_display->meVervangen, memoAfter);
    QCOMPARE(m_display->label(Label::laFooter3), footer);

    // Ticked again, the starts are written again.
    m_display->riskAnswers.append([](RiskReview &r) {
        for (RiskReview::Entry &e : r.entries) {
            e.ticked = true;
            for (RiskReview::Occurrence &o : e.occurrences)
                o.ticked = true;
        }
        return true;
    });
    QVERIFY(m_logic->runHandler([this] { m_logic->btReviewRiskyClick(); }));
    QCOMPARE(ctmLines(), after);
    QCOMPARE(rows(), rowsAfter);
}

void TestWindowSentences::learnedModelIsUsed()
{
    // Corrected transcripts whose sentences all start with "so", and the
    // recogniser's CTMs of them without a single pause: only a model that
    // learned the word can tell those starts.
    const QStringList middles{u"we went home"_s, u"the dog ran off"_s, u"it rained all day"_s,
                              u"they left early"_s, u"prices went up"_s, u"nobody came"_s};
    QStringList corrected;
    QStringList files;
    for (int file = 0; file < 2; ++file) {
        QString text;
        QByteArray ctm;
        double t = 0;
        for (int s = 0; s < 30; ++s) {
            const QString sentence = u"so "_s + middles.at((s + file) % middles.size());
            text += u"So "_s + sentence.mid(3) + u". "_s;
            if (s % 3 == 2)
                text += u'\n';
            for (const QString &word : sentence.split(u' ')) {
                ctm += QStringLiteral("c%1 1 %2 0.30 %3 0.9\n").arg(file).arg(t, 0, 'f', 2).arg(word).toUtf8();
                t += 0.30;
            }
        }
        files.append(m_dir->write(u"corrected/c%1.txt"_s.arg(file), text.toUtf8()));
        m_dir->write(u"recognised/c%1.ctm"_s.arg(file), ctm);
    }

    start();
    m_logic->applySentenceStarts(true, QString());
    QVERIFY(!m_logic->usesSentenceModel());
    m_display->correctedAnswers.append(files);
    m_display->learnAnswers.append([this](LearnReview &r) {
        r.recognisedFolder = m_dir->path(u"recognised"_s);
        return true;
    });
    QVERIFY(m_logic->runHandler([this] { m_logic->btLearnClick(); }));

    // Saved beside the settings file, named in the state, and in use.
    const QString model = m_logic->sentenceModelPath();
    QCOMPARE(QFileInfo(model).absolutePath(), QFileInfo(m_dir->configHome() + u"/Velkaro/x"_s).absolutePath());
    QVERIFY(QFileInfo::exists(model));
    QCOMPARE(m_logic->state().sentenceModelFile, model);
    QVERIFY(m_logic->usesSentenceModel());

    open("r 1 0.00 0.30 nobody 0.9\n"
         "r 1 0.30 0.30 came 0.9\n"
         "r 1 0.60 0.30 so 0.9\n"
         "r 1 0.90 0.30 we 0.9\n"
         "r 1 1.20 0.30 went 0.9\n"
         "r 1 1.50 0.30 home 0.9\n");
    process();
    const QStringList lines = ctmLines();
    QCOMPARE(lines.at(0), u"r 1 0.00 0.30 Nobody 0.9"_s);
    QCOMPARE(lines.at(2), u"r 1 0.60 0.30 So 0.9"_s); // no pause: the model's doing
    QCOMPARE(lines.at(4), u"r 1 1.20 0.30 went 0.9"_s);
    QVERIFY(m_display->label(Label::laFooter3).contains(u"by the sentence model"_s));

    // The pause rule, for comparison, writes only the first.
    m_logic->applySentenceStarts(true, QString());
    QVERIFY(!m_logic->usesSentenceModel());
    m_display->openAnswers.append(m_dir->path(u"t.ctm"_s));
    QVERIFY(m_logic->runHandler([this] { m_logic->miOpenCTMClick(); }));
    process();
    QCOMPARE(ctmLines().at(2), u"r 1 0.60 0.30 so 0.9"_s);
}

QTEST_GUILESS_MAIN(TestWindowSentences)
#include "tst_windowsentences.moc"
