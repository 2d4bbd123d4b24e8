// The window's side of learning the capital-word list from corrected
// transcripts and of reviewing the risky replacements of a "Process",
// driven through the recording display: what the two dialogs are shown,
// and what the list, the transcript, the memo and row 4 become after the
// user's answer.

#include "LogicTest.h"
#include "RecordingDisplay.h"
#include "TestFixture.h"
#include "VelkaroLogic.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString changeName(LearnReview::Change change)
{
    switch (change) {
    case LearnReview::Change::Remove: return u"remove"_s;
    case LearnReview::Change::Add: return u"add"_s;
    case LearnReview::Change::AddFromList: return u"add from the word list"_s;
    }
    return QString();
}

// "remove Will 2/3": each proposed change with its counts.
QStringList itemsOf(const LearnReview &review)
{
    QStringList out;
    for (const LearnReview::Item &i : review.items)
        out.append(u"%1 %2 %3/%4"_s.arg(changeName(i.change), i.entry).arg(i.capitalised).arg(i.lowerCase));
    return out;
}

// "Will: 2 line 3 0.80 [we] will->Will [meet in May]": an entry and its
// occurrences as the review shows them (lines counted from 1).
QStringList occurrencesOf(const RiskReview &review)
{
    QStringList out;
    for (const RiskReview::Entry &e : review.entries) {
        for (const RiskReview::Occurrence &o : e.occurrences) {
            out.append(u"%1: line %2 %3 [%4] %5->%6 [%7]%8"_s.arg(e.entry)
                           .arg(o.line + 1)
                           .arg(o.time, o.before.join(u' '), o.original, o.replacement, o.after.join(u' '),
                                RiskReview::replaced(e, o) ? QString() : u" put back"_s));
        }
    }
    return out;
}

// Unticks, in a review, an entry ("Will") or one occurrence of it by its
// line counted from 1 ("Will@11").
void untick(RiskReview &review, const QString &what)
{
    const QStringList parts = what.split(u'@');
    for (RiskReview::Entry &e : review.entries) {
        if (e.entry != parts.first())
            continue;
        if (parts.size() == 1) {
            e.ticked = false;
            return;
        }
        for (RiskReview::Occurrence &o : e.occurrences) {
            if (o.line + 1 == parts.at(1).toInt()) {
                o.ticked = false;
                return;
            }
        }
    }
    QTest::qFail(qPrintable(u"nothing to untick for "_s + what), __FILE__, __LINE__);
}

// A transcript of one recording ("f"), after a line of another ("g"); line 3
// has doubled blanks, which a rewritten line loses and a line put back has
// again. In the list below, Will and May are ordinary words (risky), Utrecht
// is not, and New York is a name, whose words are ordinary ones.
const QByteArray transcript = "g 1 0.00 0.20 hello 0.9\n"
                              "f 1 0.40 0.30 we 0.9\n"
                              "f 1 0.80  0.30 will  0.9\n"
                              "f 1 1.20 0.30 meet 0.9\n"
                              "f 1 1.60 0.30 in 0.9\n"
                              "f 1 2.00 0.30 may 0.9\n"
                              "f 1 2.40 0.30 in 0.9\n"
                              "f 1 2.80 0.30 utrecht 0.9\n"
                              "f 1 3.20 0.30 new 0.9\n"
                              "f 1 3.60 0.30 york 0.9\n"
                              "f 1 4.00 0.30 will 0.9\n"
                              "f 1 4.40 0.30 it 0.9\n";
const QByteArray capitalWords = "Will\nMay\nUtrecht\nNew York\nYork\n";
const QByteArray ordinaryWords = "will\nmay\nnew\nyork\nit\nUtrecht\n";

const QStringList memoOfThePass{u"Will"_s, u"May"_s, u"Utrecht"_s, u"New York"_s, u"Will"_s};

} // namespace

class TestLearnReview : public LogicTest
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void learnShowsTheProposal();
    void learnFromAnEmptyFileConfirmsNothing();
    void aListInMemoryIsProcessedWithoutAWordFile_data();
    void aListInMemoryIsProcessedWithoutAWordFile();
    void learnIntoTheList_data();
    void learnIntoTheList();
    void learnFailureNamesTheFile_data();
    void learnFailureNamesTheFile();
    void learnedTranscriptsJudgeRiskyEntries();

    void reviewShowsEveryRiskyEntryInContext();
    void reviewPutsBackWhatIsUnticked_data();
    void reviewPutsBackWhatIsUnticked();
    void reviewTickedAgainWritesTheLineAgain();
    void largeReviewLoadsOccurrencesOnDemand();
    void riskNoteFollowsTheTranscript();
    void unreadableDictionaryLeavesProcessAlone();

private:
    void start();
    void chooseWordFile(const QByteArray &content);
    // Learns from `files`; `answer` plays the user in the review.
    void learn(const QStringList &files, const std::function<bool(LearnReview &)> &answer);
    // Opens the review; `answer` plays the user.
    void review(const std::function<bool(RiskReview &)> &answer);
};

void TestLearnReview::init()
{
    startLogic();
}

void TestLearnReview::cleanup()
{
    stopLogic();
}

void TestLearnReview::start()
{
    QVERIFY(m_logic->runHandler([this] { m_logic->FormCreate(); }));
}

void TestLearnReview::chooseWordFile(const QByteArray &content)
{
    m_display->openAnswers.append(m_dir->write(u"list.txt"_s, content));
    QVERIFY(m_logic->runHandler([this] { m_logic->btWoordfileClick(); }));
}

void TestLearnReview::learn(const QStringList &files, const std::function<bool(LearnReview &)> &answer)
{
    m_display->correctedAnswers.append(files);
    m_display->learnAnswers.append(answer);
    m_logic->runHandler([this] { m_logic->btLearnClick(); });
}

void TestLearnReview::review(const std::function<bool(RiskReview &)> &answer)
{
    m_display->riskAnswers.append(answer);
    QVERIFY(m_logic->runHandler([this] { m_logic->btReviewRiskyClick(); }));
}

// ---------------------------------------------------------------------------
// Learning from corrected transcripts

void TestLearnReview::learnShowsTheProposal()
{
    start();
    m_logic->setDictionary(fixture(u"names/dictionary.txt"_s));
    chooseWordFile("Will\nUtrecht\nMay\n");

    // Cancelling the file dialog asks nothing more.
    m_display->correctedAnswers.append(std::nullopt);
    QVERIFY(m_logic->runHandler([this] { m_logic->btLearnClick(); }));
    QVERIFY(m_display->learnReviews.isEmpty());

    learn({fixture(u"names/corrected.txt"_s)}, [](LearnReview &) { return false; });
    QCOMPARE(m_display->correctedRequests.size(), 2);
    QCOMPARE(m_display->learnReviews.size(), 1);
    const LearnReview &shown = m_display->learnReviews.first();
    QCOMPARE(shown.files, QStringList{fixture(u"names/corrected.txt"_s)});
    // Utrecht and May stay; the word list's Utrecht is in the list already.
    QCOMPARE(shown.kept, 2);
    // May is written with a capital there; Utrecht is not in it at all.
    QCOMPARE(shown.confirmed, 1);
    QCOMPARE(itemsOf(shown), (QStringList{u"remove Will 2/3"_s, u"add Cisco 3/0"_s, u"add Bank 2/1"_s,
                                          u"add America 2/1"_s, u"add New 2/0"_s, u"add York 2/0"_s,
                                          u"add New York 2/0"_s, u"add Bank of America 2/1"_s,
                                          u"add from the word list Missouri 0/0"_s}));
    for (const LearnReview::Item &i : shown.items)
        QVERIFY(i.ticked);
    // The word list's names are offered, and left out until the user says.
    QCOMPARE(shown.dictionary, fixture(u"names/dictionary.txt"_s));
    QVERIFY(!shown.useDictionaryNames);
    QCOMPARE(shown.shownCount(), 8);
}

void TestLearnReview::learnFromAnEmptyFileConfirmsNothing()
{
    start();
    chooseWordFile("Will\nUtrecht\nMay\n");
    learn({m_dir->write(u"empty.txt"_s, "")}, [](LearnReview &) { return false; });
    QCOMPARE(m_display->learnReviews.size(), 1);
    const LearnReview &shown = m_display->learnReviews.first();
    QCOMPARE(shown.kept, 3);
    QCOMPARE(shown.confirmed, 0);
    QVERIFY(shown.items.empty());
}

void TestLearnReview::aListInMemoryIsProcessedWithoutAWordFile_data()
{
    QTest::addColumn<bool>("learned");
    QTest::addRow("learned from a corrected transcript") << true;
    QTest::addRow("typed with Add this word") << false;
}

void TestLearnReview::aListInMemoryIsProcessedWithoutAWordFile()
{
    QFETCH(bool, learned);
    // No word file was ever named or read: the list is in memory only.
    start();
    QVERIFY(m_logic->state().fnWoorden.isEmpty());
    if (learned) {
        learn({fixture(u"names/corrected.txt"_s)}, [](LearnReview &) { return true; });
    } else {
        m_display->edits[Edit::edZoek] = u"Cisco"_s;
        QVERIFY(m_logic->runHandler([this] { m_logic->btAddWoordClick(); }));
    }
    QVERIFY(m_logic->session().deHoofd().count() > 0);
    QVERIFY(m_logic->wordListUnsaved());
    open("f 1 0.1 0.2 cisco 1\nf 1 0.3 0.2 met 1\n");
    QVERIFY(m_display->miProcessEnabled);
    process();
    QCOMPARE(ctmLines().at(0), u"f 1 0.1 0.2 Cisco 1"_s);
}

void TestLearnReview::learnIntoTheList_data()
{
    QTest::addColumn<bool>("withDictionary");
    QTest::addColumn<bool>("useDictionaryNames");
    QTest::addColumn<QStringList>("untick");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("list");

    const QStringList learned{u"America"_s, u"Bank"_s, u"Bank of America"_s, u"Cisco"_s, u"May"_s,
                              u"New"_s,     u"New York"_s, u"Utrecht"_s, u"York"_s};
    QStringList withMissouri = learned;
    withMissouri.insert(5, u"Missouri"_s);
    QTest::addRow("everything ticked") << false << false << QStringList() << true << learned;
    QTest::addRow("an unticked removal and addition stay out")
        << false << false << QStringList{u"Will"_s, u"Bank"_s} << true
        << QStringList{u"America"_s, u"Bank of America"_s, u"Cisco"_s, u"May"_s, u"New"_s, u"New York"_s,
                       u"Utrecht"_s, u"Will"_s, u"York"_s};
    QTest::addRow("cancelled") << false << false << QStringList() << false
                               << QStringList{u"May"_s, u"Utrecht"_s, u"Will"_s};
    QTest::addRow("the word list's names stay out unless the option is ticked")
        << true << false << QStringList() << true << learned;
    QTest::addRow("the word list's names with the option") << true << true << QStringList() << true << withMissouri;
    QTest::addRow("a name of the word list unticked") << true << true << QStringList{u"Missouri"_s} << true
                                                      << learned;
}

void TestLearnReview::learnIntoTheList()
{
    QFETCH(bool, withDictionary);
    QFETCH(bool, useDictionaryNames);
    QFETCH(QStringList, untick);
    QFETCH(bool, accept);
    QFETCH(QStringList, list);

    start();
    if (withDictionary)
        m_logic->setDictionary(fixture(u"names/dictionary.txt"_s));
    chooseWordFile("Will\nUtrecht\nMay\n");
    const QByteArray onDisk = TempFolder::read(m_dir->path(u"list.txt"_s));
    const int refills = m_display->listBoxRefills;

    learn({fixture(u"names/corrected.txt"_s), fixture(u"names/cased.ctm"_s)}, [&](LearnReview &review) {
        for (LearnReview::Item &i : review.items)
            i.ticked = !untick.contains(i.entry);
        review.useDictionaryNames = useDictionaryNames;
        return accept;
    });

    QCOMPARE(m_logic->session().deHoofd().entries(), list);
    // As "Add this word..." shows the list: the list box and its count.
    QCOMPARE(m_display->lbHLW, list);
    QCOMPARE(m_display->listBoxRefills, refills + (accept ? 1 : 0));
    QCOMPARE(m_display->label(Label::laNumHLW), u"%1 Hoofdletterwoorden"_s.arg(list.size()));
    // Only in memory: "Save the Woordenfile" saves it; row 2 counts what was read.
    QCOMPARE(TempFolder::read(m_dir->path(u"list.txt"_s)), onDisk);
    QCOMPARE(m_display->row(2), u"3|Number of words in the Hoofdletterlijst"_s);
    // Remembered for the risk check once learned from, not when cancelled.
    const QStringList remembered = accept ? QStringList{fixture(u"names/corrected.txt"_s), fixture(u"names/cased.ctm"_s)} : QStringList();
    QCOMPARE(m_logic->state().correctedTranscripts, remembered);
}

void TestLearnReview::learnFailureNamesTheFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    QTest::addColumn<QString>("message");    // %1: the file's full name

    QTest::addRow("not UTF-8: the message names the file")
        << QByteArray("We met Utr\xE9" "cht.\n")
        << u"bad.txt: No mapping for the Unicode character exists in the target multi-byte code page."_s;
    QTest::addRow("missing: the message names it already")
        << QByteArray() << u"Cannot open file \"%1\". No such file or directory."_s;
}

void TestLearnReview::learnFailureNamesTheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    start();
    chooseWordFile("Will\n");
    const QString bad = content.isEmpty() ? m_dir->path(u"bad.txt"_s) : m_dir->write(u"bad.txt"_s, content);

    m_display->correctedAnswers.append(QStringList{fixture(u"names/corrected.txt"_s), bad});
    QVERIFY(!m_logic->runHandler([this] { m_logic->btLearnClick(); }));
    QCOMPARE(m_display->failures, QStringList{message.contains(u"%1"_s) ? message.arg(bad) : message});
    m_display->failures.clear();
    QVERIFY(m_display->learnReviews.isEmpty());
    QCOMPARE(m_logic->session().deHoofd().entries(), QStringList{u"Will"_s});
    QVERIFY(m_logic->state().correctedTranscripts.isEmpty());
}

void TestLearnReview::learnedTranscriptsJudgeRiskyEntries()
{
    // No word list: only the corrected transcripts can make an entry risky.
    start();
    chooseWordFile("Will\nUtrecht\n");
    open("f 1 0.1 0.2 we 1\nf 1 0.3 0.2 will 1\nf 1 0.5 0.2 utrecht 1\n");
    process();
    QVERIFY(!m_display->btReviewRiskyEnabled);

    // Learned from twice (keeping Will): counted once.
    for (int i = 0; i < 2; ++i) {
        learn({fixture(u"names/corrected.txt"_s)}, [](LearnReview &review) {
            for (LearnReview::Item &item : review.items)
                item.ticked = false;
            return true;
        });
    }
    open("f 1 0.1 0.2 we 1\nf 1 0.3 0.2 will 1\nf 1 0.5 0.2 utrecht 1\n", u"u.ctm"_s);
    process();
    QVERIFY(m_display->btReviewRiskyEnabled);
    review([](RiskReview &) { return false; });
    const RiskReview &shown = m_display->riskReviews.first();
    QCOMPARE(shown.entries.size(), size_t(1));
    QCOMPARE(shown.entries[0].entry, u"Will"_s);
    QCOMPARE(shown.entries[0].reasons,
             QStringList{u"mostly in lower case in the corrected transcripts (2 capitalised, 3 in lower case)"_s});
}

// ---------------------------------------------------------------------------
// Reviewing the risky replacements

void TestLearnReview::reviewShowsEveryRiskyEntryInContext()
{
    start();
    m_logic->setDictionary(m_dir->write(u"words"_s, ordinaryWords));
    chooseWordFile(capitalWords);
    open(transcript);
    QVERIFY(!m_display->btReviewRiskyEnabled);
    process();

    QVERIFY(m_display->btReviewRiskyEnabled);
    QCOMPARE(m_display->label(Label::laFooter2), u"2 risky entries replaced; review them on Elaborate Woordenfile"_s);
    QCOMPARE(m_display->row(4), u"6|Total amount of words that was replaced"_s);

    review([](RiskReview &) { return false; });
    const RiskReview &shown = m_display->riskReviews.first();
    // Every risky entry that matched, each occurrence with its time and the
    // words around it as they now read, within its own recording; not
    // Utrecht (no ordinary word), not the name New York, and not York, which
    // matched only inside the name.
    QCOMPARE(occurrencesOf(shown), (QStringList{u"Will: line 3 0.80 [we] will->Will [meet in May]"_s,
                                                u"Will: line 11 4.00 [Utrecht New York] will->Will [it]"_s,
                                                u"May: line 6 2.00 [Will meet in] may->May [in Utrecht New]"_s}));
    for (const RiskReview::Entry &e : shown.entries)
        QCOMPARE(e.reasons, QStringList{u"an ordinary word"_s});
}

void TestLearnReview::reviewPutsBackWhatIsUnticked_data()
{
    QTest::addColumn<QStringList>("unticked");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QList<int>>("putBack"); // lines counted from 0
    QTest::addColumn<QStringList>("memo");
    QTest::addColumn<int>("replaced"); // row 4

    QTest::addRow("OK with everything ticked changes nothing")
        << QStringList() << true << QList<int>() << memoOfThePass << 6;
    QTest::addRow("Cancel changes nothing") << QStringList{u"Will"_s, u"May"_s} << false << QList<int>()
                                            << memoOfThePass << 6;
    QTest::addRow("an unticked entry puts back all its lines")
        << QStringList{u"Will"_s} << true << QList<int>{2, 10}
        << QStringList{u"May"_s, u"Utrecht"_s, u"New York"_s} << 4;
    QTest::addRow("an unticked occurrence puts back its line")
        << QStringList{u"Will@11"_s} << true << QList<int>{10}
        << QStringList{u"Will"_s, u"May"_s, u"Utrecht"_s, u"New York"_s} << 5;
    QTest::addRow("occurrences of two entries")
        << QStringList{u"May"_s, u"Will@3"_s} << true << QList<int>{2, 5}
        << QStringList{u"Utrecht"_s, u"New York"_s, u"Will"_s} << 4;
    QTest::addRow("an occurrence of an unticked entry")
        << QStringList{u"Will"_s, u"Will@3"_s} << true << QList<int>{2, 10}
        << QStringList{u"May"_s, u"Utrecht"_s, u"New York"_s} << 4;
}

void TestLearnReview::reviewPutsBackWhatIsUnticked()
{
    QFETCH(QStringList, unticked);
    QFETCH(bool, accept);
    QFETCH(QList<int>, putBack);
    QFETCH(QStringList, memo);
    QFETCH(int, replaced);

    start();
    m_logic->setDictionary(m_dir->write(u"words"_s, ordinaryWords));
    chooseWordFile(capitalWords);
    open(transcript);
    const QStringList before = ctmLines();
    process();
    const QStringList after = ctmLines();
    QCOMPARE(m_display->meVervangen, memoOfThePass);
    const bool changes = !putBack.isEmpty();
    // Text the user typed into the memo stays unless the review changes it.
    m_display->meVervangen.append(u"typed by the user"_s);

    review([&](RiskReview &r) {
        for (const QString &what : std::as_const(unticked))
            untick(r, what);
        return accept;
    });

    QStringList expected = after;
    for (int line : std::as_const(putBack))
        expected[line] = before.at(line); // doubled blanks and all
    QCOMPARE(ctmLines(), expected);
    QCOMPARE(m_display->meVervangen, changes ? memo : memoOfThePass + QStringList{u"typed by the user"_s});
    QCOMPARE(m_display->row(4), u"%1|Total amount of words that was replaced"_s.arg(replaced));
    QCOMPARE(m_display->row(3), u"4|Number of unique words that will be replaced"_s);

    // Saved as it now stands.
    m_display->saveAnswers.append(m_dir->path(u"out.ctm"_s));
    QVERIFY(m_logic->runHandler([this] { m_logic->miSaveClick(); }));
    QCOMPARE(TempFolder::read(m_dir->path(u"out.ctm"_s)),
             "\xEF\xBB\xBF" + expected.join(u"\r\n"_s).toUtf8() + "\r\n");
}

void TestLearnReview::reviewTickedAgainWritesTheLineAgain()
{
    start();
    m_logic->setDictionary(m_dir->write(u"words"_s, ordinaryWords));
    chooseWordFile(capitalWords);
    open(transcript);
    process();
    const QStringList after = ctmLines();

    review([](RiskReview &r) {
        untick(r, u"Will"_s);
        untick(r, u"May@6"_s);
        return true;
    });
    QVERIFY(ctmLines() != after);
    QCOMPARE(m_display->row(4), u"3|Total amount of words that was replaced"_s);

    // The next review shows the answer given, and ticking again writes the
    // lines as the pass wrote them.
    review([](RiskReview &r) {
        for (RiskReview::Entry &e : r.entries) {
            e.ticked = true;
            for (RiskReview::Occurrence &o : e.occurrences)
                o.ticked = true;
        }
        return true;
    });
    QCOMPARE(occurrencesOf(m_display->riskReviews.at(1)),
             (QStringList{u"Will: line 3 0.80 [we] will->Will [meet in may] put back"_s,
                          u"Will: line 11 4.00 [Utrecht New York] will->Will [it] put back"_s,
                          u"May: line 6 2.00 [will meet in] may->May [in Utrecht New] put back"_s}));
    QCOMPARE(ctmLines(), after);
    QCOMPARE(m_display->meVervangen, memoOfThePass);
    QCOMPARE(m_display->row(4), u"6|Total amount of words that was replaced"_s);
}

void TestLearnReview::largeReviewLoadsOccurrencesOnDemand()
{
    // More hits than a review loads at once: 1,000 of Will, 2 of May.
    QByteArray big;
    for (int i = 0; i < 1000; ++i)
        big += "f 1 " + QByteArray::number(i) + " 0.5 will 0.9\n";
    big += "f 1 1000 0.5 may 0.9\nf 1 1001 0.5 may 0.9\n";
    start();
    m_logic->setDictionary(m_dir->write(u"words"_s, ordinaryWords));
    chooseWordFile(capitalWords);
    open(big);
    process();
    const QStringList after = ctmLines();

    review([](RiskReview &r) {
        // Nothing loaded yet; the counts are there all the same.
        if (r.entries.size() != 2 || r.entries[0].loaded || r.entries[1].loaded || r.entries[0].hits != 1000
            || r.entries[1].hits != 2)
            return false;
        r.load(1);
        r.entries[1].occurrences[1].ticked = false; // May at line 1002
        r.entries[0].ticked = false;                // every Will
        return true;
    });
    const RiskReview &answered = m_display->riskReviews.first();
    QCOMPARE(answered.entries.size(), size_t(2));
    QVERIFY(!answered.entries[0].loaded);
    QVERIFY(answered.entries[0].occurrences.empty());

    QStringList expected = after;
    for (int i = 0; i < 1000; ++i)
        expected[i] = u"f 1 %1 0.5 will 0.9"_s.arg(i);
    expected[1001] = u"f 1 1001 0.5 may 0.9"_s;
    QCOMPARE(ctmLines(), expected);
    QCOMPARE(m_display->meVervangen, QStringList{u"May"_s});
    QCOMPARE(m_display->row(4), u"1|Total amount of words that was replaced"_s);

    // Loaded later, an entry shows its ticks, and the words around, as
    // they now stand.
    QStringList mayShown;
    review([&](RiskReview &r) {
        r.load(1);
        RiskReview mayOnly;
        mayOnly.entries = {r.entries[1]};
        mayShown = occurrencesOf(mayOnly);
        return false;
    });
    QCOMPARE(mayShown, (QStringList{u"May: line 1001 1000 [will will will] may->May [may]"_s,
                                    u"May: line 1002 1001 [will will May] may->May [] put back"_s}));
}

void TestLearnReview::riskNoteFollowsTheTranscript()
{
    start();
    chooseWordFile(capitalWords);
    open(transcript);
    // Nothing can be risky without a word list or corrected transcripts:
    // the second footer line keeps what it said.
    process();
    QCOMPARE(m_display->label(Label::laFooter2), u"list.txt"_s);
    QVERIFY(!m_display->btReviewRiskyEnabled);
    QVERIFY(m_logic->runHandler([this] { m_logic->btReviewRiskyClick(); })); // no dialog

    m_logic->setDictionary(m_dir->write(u"words"_s, "may\n"));
    process();
    QCOMPARE(m_display->label(Label::laFooter2), u"1 risky entry replaced; review it on Elaborate Woordenfile"_s);
    QVERIFY(m_display->btReviewRiskyEnabled);

    m_logic->setDictionary(QString());
    process();
    QCOMPARE(m_display->label(Label::laFooter2), u"No risky entries replaced"_s);
    QVERIFY(!m_display->btReviewRiskyEnabled);

    // Another transcript: the last pass's lines are gone, and so is its note.
    m_logic->setDictionary(m_dir->write(u"words"_s, "may\n"));
    process();
    QVERIFY(m_display->btReviewRiskyEnabled);
    open(transcript, u"other.ctm"_s);
    QVERIFY(!m_display->btReviewRiskyEnabled);
    QCOMPARE(m_display->label(Label::laFooter2), QString());
    QVERIFY(m_logic->runHandler([this] { m_logic->btReviewRiskyClick(); })); // no dialog
    QVERIFY(m_display->riskReviews.isEmpty());
}

void TestLearnReview::unreadableDictionaryLeavesProcessAlone()
{
    start();
    const QString words = m_dir->write(u"words"_s, "caf\xE9\n");
    m_logic->setDictionary(words);
    chooseWordFile(capitalWords);
    open(transcript);
    process();
    QVERIFY(m_display->miSaveEnabled);
    QCOMPARE(m_display->row(4), u"6|Total amount of words that was replaced"_s);
    QVERIFY(!m_display->btReviewRiskyEnabled);
    QCOMPARE(m_display->label(Label::laFooter2),
             u"The word list %1 could not be read, so risky entries were judged without it: No mapping for the "
             "Unicode character exists in the target multi-byte code page."_s.arg(words));
}

QTEST_GUILESS_MAIN(TestLearnReview)
#include "tst_learnreview.moc"
