// Learning a capital-word list from corrected transcripts, judging risky
// entries, and what velkaro-cli makes of both (learn, --report,
// --skip-risky). The fixtures in testdata/names show each rule in a few
// sentences.

#include "CapitalsLearner.h"
#include "RiskCheck.h"
#include "Session.h"
#include "TestFixture.h"
#include "WordDictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks how capitals are counted in corrected text, how the counts turn an old word list into a
// new one, and when an entry is judged risky. Slots ending in _data fill a table, and Qt Test runs
// the slot of the same name without that ending once per row. The first tests call the classes
// directly; the cli ones run velkaro-cli and compare its output, exit status and written files.
// Several tests lean on the same names/corrected.txt, so an edit to that fixture shifts expected
// counts in the learner, risk and command-line tests alike.
QString tallyText(const CapitalsLearner::Tally &t)
{
    // The spelling is filled in last, so its text is not searched for place markers. Counts 2 and
    // 1 with Cisco give "2/1 Cisco"; a word without counts has an empty spelling and gives "0/0 ",
    // and the expected strings need that closing blank.
    return u"%1/%2 %3"_s.arg(t.capitalised).arg(t.lowerCase).arg(t.spelling);
}

// Keeps the order of the changes, so a comparison with a list checks the sequence as well as the
// members.
QStringList texts(const std::vector<CapitalsLearner::Change> &changes)
{
    QStringList out;
    for (const CapitalsLearner::Change &c : changes)
        out.append(c.entry);
    return out;
}

} // namespace

class TestNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsWhereCapitalsAreNotForced_data();
    void countsWhereCapitalsAreNotForced();
    void learnKeepsDropsAndAdds();
    void casedCtmIsRunningText();
    void dictionaryNamesAndOrdinaryWords();
    void riskyEntries_data();
    void riskyEntries();
    void revertPutsLinesBack();
    void cliLearn();
    void cliLearnRefusesBadInput_data();
    void cliLearnRefusesBadInput();
    void cliReportAndSkipRisky();
};

// capitalised/lower-case and the most frequent spelling, per entry.
void TestNames::countsWhereCapitalsAreNotForced_data()
{
    // QFETCH finds columns by these names and types, and a row's values are streamed in this
    // order; a change here has to be made in the test slot too.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("tally");

    QTest::addRow("first word of a line does not count") << QStringList{u"Cisco met us."_s} << u"Cisco"_s << u"0/0 "_s;
    QTest::addRow("after a full stop, question or exclamation mark")
        << QStringList{u"We met. Cisco did? Cisco! Cisco too."_s} << u"Cisco"_s << u"0/0 "_s;
    // The ellipsis is the single character U+2026, not three full stops, so the full-stop rule
    // alone would not cover it.
    QTest::addRow("after an ellipsis") << QStringList{u"We met… Cisco did."_s} << u"Cisco"_s << u"0/0 "_s;
    // The word before Cisco ends in a quote, not in the full stop, so the end of a sentence has to
    // be recognised through the closing quote.
    QTest::addRow("a closing quote after the mark") << QStringList{u"He said \"no.\" Cisco did."_s} << u"Cisco"_s
                                                    << u"0/0 "_s;
    // Cisco and CISCO make 2 capitalised, cisco makes 1 in lower case. The two capital spellings
    // occur once each, so the first one met is reported. The entry is asked for in lower case,
    // which shows that the lookup ignores case.
    QTest::addRow("mid-sentence counts, punctuation around stripped")
        << QStringList{u"We met (Cisco), and cisco; and CISCO."_s} << u"cisco"_s << u"2/1 Cisco"_s;
    // CISCO did count in the row above, where the rest of the line was in small letters; here the
    // capitals tell nothing about the word.
    QTest::addRow("a line all in capitals does not count") << QStringList{u"WE MET CISCO"_s} << u"Cisco"_s
                                                           << u"0/0 "_s;
    // Were the cut-off "wi-" counted, this would be 0/1.
    QTest::addRow("a cut-off word does not count") << QStringList{u"We met wi- Will."_s} << u"wi"_s << u"0/0 "_s;
    QTest::addRow("a tag neither counts nor starts a sentence")
        << QStringList{u"We <inaudible> Cisco met."_s} << u"Cisco"_s << u"1/0 Cisco"_s;
    // A capital anywhere in the word is enough: iPhone counts although its first letter is small,
    // which makes 4. IPHONE leads with two of them.
    QTest::addRow("the most frequent spelling, the first on a tie")
        << QStringList{u"a iPhone and IPHONE and IPhone and IPHONE"_s} << u"iphone"_s << u"4/0 IPHONE"_s;
    QTest::addRow("a possessive is a word of its own") << QStringList{u"We saw Cisco's and Cisco."_s}
                                                        << u"Cisco's"_s << u"1/0 Cisco's"_s;
    // The "of" is small in all three places and does not matter, as the entry writes it that way
    // too. Only the small "bank" makes the second occurrence a lower-case one, hence 2/1.
    QTest::addRow("a name's occurrences, lower case when a word of it is")
        << QStringList{u"We and Bank of America and bank of America and Bank of America."_s}
        << u"Bank of America"_s << u"2/1 Bank of America"_s;
    QTest::addRow("punctuation inside a name breaks it") << QStringList{u"We and Bank, of America and Bank of America."_s}
                                                         << u"Bank of America"_s << u"1/0 Bank of America"_s;
}

void TestNames::countsWhereCapitalsAreNotForced()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, entry);
    QFETCH(QString, tally);
    CapitalsLearner learner;
    // One learner takes all lines of a row, so the counts would add up over several lines. The
    // tally can be read without calling learn() first.
    for (const QString &line : lines)
        learner.addLine(line);
    QCOMPARE(tallyText(learner.tallyOf(entry)), tally);
}

void TestNames::learnKeepsDropsAndAdds()
{
    CapitalsLearner learner;
    learner.addFile(fixture(u"names/corrected.txt"_s));
    const CapitalsLearner::Outcome outcome = learner.learn({u"Will"_s, u"Utrecht"_s, u"May"_s});
    // Will is written in lower case more often than not; Utrecht was never
    // met; May as often one way as the other.
    QCOMPARE(texts(outcome.dropped), QStringList{u"Will"_s});
    QCOMPARE(texts(outcome.kept), (QStringList{u"Utrecht"_s, u"May"_s}));
    // Words in order of first sighting, then names, shorter first: "of"
    // joins a name, "and" does not, and "Cisco" stands alone in one line.
    QCOMPARE(texts(outcome.added), (QStringList{u"Cisco"_s, u"Bank"_s, u"America"_s, u"New"_s, u"York"_s,
                                                u"New York"_s, u"Bank of America"_s}));
    QCOMPARE(tallyText(outcome.added.back().tally), u"2/1 Bank of America"_s);
    // Kept entries come first in the order of the old list, then the added ones; nothing is sorted
    // at this stage. The command-line test below sees the list sorted only in the written file.
    QCOMPARE(outcome.entries, (QStringList{u"Utrecht"_s, u"May"_s, u"Cisco"_s, u"Bank"_s, u"America"_s, u"New"_s,
                                           u"York"_s, u"New York"_s, u"Bank of America"_s}));
}

void TestNames::casedCtmIsRunningText()
{
    CapitalsLearner learner;
    learner.addFile(fixture(u"names/cased.ctm"_s));
    // "Welcome" starts the run, so it does not count; Utrecht twice.
    QCOMPARE(tallyText(learner.tallyOf(u"welcome")), u"0/0 "_s);
    QCOMPARE(texts(learner.learn({}).added), QStringList{u"Utrecht"_s});
}

void TestNames::dictionaryNamesAndOrdinaryWords()
{
    const WordDictionary dictionary = WordDictionary::read(fixture(u"names/dictionary.txt"_s));
    QVERIFY(dictionary.isOrdinary(u"Bank"));
    QVERIFY(dictionary.isOrdinary(u"cisco")); // a fish, as well as a name
    QVERIFY(!dictionary.isOrdinary(u"utrecht"));
    // Only what it writes with capitals alone: not Cisco, not Amazon.
    QCOMPARE(dictionary.names(), (QStringList{u"Utrecht"_s, u"Missouri"_s}));

    CapitalsLearner learner;
    learner.addFile(fixture(u"names/corrected.txt"_s));
    // Utrecht is in the old list and also among the dictionary's names, so it could enter twice;
    // the count at the end checks that it does not. Missouri being last shows that dictionary
    // names follow what the transcripts gave.
    const CapitalsLearner::Outcome outcome = learner.learn({u"Utrecht"_s}, 2, &dictionary);
    QCOMPARE(outcome.added.back().entry, u"Missouri"_s);
    QVERIFY(outcome.added.back().fromDictionary);
    QCOMPARE(outcome.entries.count(u"Utrecht"_s), 1);
}

void TestNames::riskyEntries_data()
{
    // The corrected transcripts learned from: none, corrected.txt, or it and
    // corrected-more.txt.
    QTest::addColumn<int>("transcripts");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("why"); // the reasons joined by "; ", empty when not risky

    // The two place markers take the counts. Bank has 2 capitalised and 2 in lower case over both
    // transcripts: a tie is not "mostly in lower case", so this other reason applies. Will, with 2
    // against 3, gets the "mostly" reason.
    const QString oneTranscript =
        u"an ordinary word, capitalised in only one corrected transcript (%1 capitalised, %2 in lower case)"_s;
    QTest::addRow("an ordinary word capitalised in one transcript, twice in lower case")
        << 2 << u"Bank"_s << oneTranscript.arg(2).arg(2);
    // One lower-case use does not tip an ordinary word.
    QTest::addRow("an ordinary word once in lower case") << 1 << u"Bank"_s << QString();
    QTest::addRow("I, once in lower case") << 2 << u"I"_s << QString();
    // A capital that two transcripts show is the word's own.
    QTest::addRow("an ordinary word capitalised in two transcripts") << 2 << u"May"_s << QString();
    QTest::addRow("an ordinary word never written in lower case") << 1 << u"Cisco"_s << QString();
    QTest::addRow("mostly in lower case") << 1 << u"Will"_s
        << u"mostly in lower case in the corrected transcripts (2 capitalised, 3 in lower case)"_s;
    QTest::addRow("a name is never risky") << 1 << u"Bank of America"_s << QString();
    QTest::addRow("no ordinary word") << 1 << u"Utrecht"_s << QString();
    QTest::addRow("without transcripts every ordinary word") << 0 << u"Apple"_s << u"an ordinary word"_s;
    QTest::addRow("without transcripts, I too") << 0 << u"I"_s << u"an ordinary word"_s;
    QTest::addRow("without transcripts a name-only word is safe") << 0 << u"Missouri"_s << QString();
}

void TestNames::riskyEntries()
{
    QFETCH(int, transcripts);
    QFETCH(QString, entry);
    QFETCH(QString, why);
    RiskCheck risk;
    risk.useDictionary(WordDictionary::read(fixture(u"names/dictionary.txt"_s)));
    // The steps build on each other: 2 loads both files. They go in as separate transcripts
    // because the reasons depend on how many transcripts show the capital, not just on the total
    // counts.
    if (transcripts >= 1)
        risk.learnFrom(fixture(u"names/corrected.txt"_s));
    if (transcripts >= 2)
        risk.learnFrom(fixture(u"names/corrected-more.txt"_s));
    QCOMPARE(risk.reasons(entry).join(u"; "_s), why);
}

void TestNames::revertPutsLinesBack()
{
    TempFolder dir;
    Session session;
    session.readWordList(dir.write(u"list.txt"_s, "Utrecht\nNew York\n"));
    // The double blank in the second line is deliberate: after the revert the line must have its
    // old spacing back, not a rebuilt one.
    const QByteArray text = "f 1 0 1 utrecht 1\nf  1 0 1 new 1\nf 1 0 1 york 1\nf 1 0 1 utrecht 1\n";
    session.openTranscript(dir.write(u"t.ctm"_s, text));
    session.selectUniqueWords();
    const Changes done = session.replaceWords();
    const std::vector<Change> &lines = done.records();
    QCOMPARE(lines.size(), size_t(4));
    // The user unticks the name and the last Utrecht.
    session.revert({lines[1], lines[2], lines[3]});
    QCOMPARE(session.deCTM().lines().entries(),
             (QStringList{u"f 1 0 1 Utrecht 1"_s, u"f  1 0 1 new 1"_s, u"f 1 0 1 york 1"_s, u"f 1 0 1 utrecht 1"_s}));
    // A second pass sees the lines as they now are.
    session.selectUniqueWords();
    // Four again, although the first line already reads Utrecht: a record stands for a line that
    // matched, whether or not its text changes.
    QCOMPARE(session.replaceWords().records().size(), size_t(4));
}

void TestNames::cliLearn()
{
    TempFolder dir;
    // The old list carries a byte-order mark and CR LF, so the test also shows that neither ends
    // up as part of an entry.
    const QString list = dir.write(u"list.txt"_s, "\xEF\xBB\xBFWill\r\nUtrecht\r\n");
    const QString learned = dir.path(u"learned.txt"_s);
    const Run run = velkaroCli({u"learn"_s, u"--words"_s, list, u"-o"_s, learned, fixture(u"names/corrected.txt"_s)});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("dropped\tWill\t2 capitalised, 3 in lower case\n"), run.out.constData());
    QVERIFY2(run.out.contains("added\tBank of America\t2 capitalised, 1 in lower case\n"), run.out.constData());
    QVERIFY(run.out.endsWith("1 kept, 7 added, 1 dropped\n"));
    // Written as the window saves a list: sorted, byte-order mark, CR LF.
    QCOMPARE(TempFolder::read(learned), QByteArray("\xEF\xBB\xBF" "America\r\nBank\r\nBank of America\r\nCisco\r\nNew\r\n"
                                                   "New York\r\nUtrecht\r\nYork\r\n"));
    QCOMPARE(TempFolder::read(list), QByteArray("\xEF\xBB\xBFWill\r\nUtrecht\r\n"));

    // Without --words there is no old list, yet the same seven are added. May is not among them: a
    // tie keeps a word that is already listed but does not add a new one.
    const Run json = velkaroCli({u"learn"_s, u"--json"_s, u"-o"_s, learned, fixture(u"names/corrected.txt"_s)});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(o.value(u"added"_s).toArray().size(), 7);
    // The JSON array follows the order of first sighting, so Cisco comes first, while America
    // leads the sorted file.
    QCOMPARE(o.value(u"added"_s).toArray().first().toObject().value(u"entry"_s).toString(), u"Cisco"_s);
    QCOMPARE(o.value(u"added"_s).toArray().first().toObject().value(u"capitalised"_s).toInt(), 3);
}

void TestNames::cliLearnRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("corrected");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    // A lone E9 byte would have to start a three-byte sequence in UTF-8, and the blank after it
    // breaks that.
    QTest::addRow("not UTF-8 names the file") << QByteArray("Caf\xE9 Cisco\n") << 1
        << QByteArray(": No mapping for the Unicode character exists in the target multi-byte code page.\n");
    QTest::addRow("an empty file adds nothing") << QByteArray() << 0 << QByteArray();
}

void TestNames::cliLearnRefusesBadInput()
{
    QFETCH(QByteArray, corrected);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    TempFolder dir;
    const QString file = dir.write(u"corrected.txt"_s, corrected);
    // The old content shows which case occurred: a refused input must leave it alone, while an
    // empty one replaces it with a list that is nothing but the byte-order mark.
    const QString learned = dir.write(u"learned.txt"_s, "earlier");
    const Run run = velkaroCli({u"learn"_s, u"-o"_s, learned, file});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode) {
        QCOMPARE(run.err, "velkaro-cli: " + file.toUtf8() + err);
        QCOMPARE(TempFolder::read(learned), QByteArray("earlier"));
    } else {
        QCOMPARE(TempFolder::read(learned), QByteArray("\xEF\xBB\xBF"));
    }
}

void TestNames::cliReportAndSkipRisky()
{
    TempFolder dir;
    const QString list = dir.write(u"list.txt"_s, "Bank\nBank of America\nCisco\n");
    const QString ctm = dir.write(u"t.ctm"_s, "f 1 0 1 bank 1\nf 1 1 1 of 1\nf 1 2 1 america 1\nf 1 3 1 bank 1\n"
                                              "f 1 4 1 cisco 1\n");
    const QString out = dir.path(u"out.ctm"_s);
    const QString report = dir.path(u"report.json"_s);
    // Both transcripts are needed. From corrected.txt alone Bank has a single lower-case use and
    // would not be risky, so --skip-risky would have nothing to leave out.
    const QStringList risk{u"--dictionary"_s, fixture(u"names/dictionary.txt"_s), u"--learned-from"_s,
                           fixture(u"names/corrected.txt"_s), u"--learned-from"_s, fixture(u"names/corrected-more.txt"_s)};

    Run run = velkaroCli(QStringList{u"-w"_s, list, u"--plain"_s, u"-o"_s, out, u"--report"_s, report} + risk + QStringList{ctm});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(TempFolder::read(out), QByteArray("f 1 0 1 Bank 1\nf 1 1 1 of 1\nf 1 2 1 America 1\nf 1 3 1 Bank 1\n"
                                               "f 1 4 1 Cisco 1\n"));
    const QJsonObject all = QJsonDocument::fromJson(TempFolder::read(report)).object();
    const QJsonArray entries = all.value(u"transcripts"_s).toArray().first().toObject().value(u"entries"_s).toArray();
    QCOMPARE(entries.size(), 3);
    const QJsonObject name = entries.at(0).toObject();
    QCOMPARE(name.value(u"entry"_s).toString(), u"Bank of America"_s);
    // All three lines of the name count as hits, even the "of" that stays as it is. That is why
    // the america line is found at index 2; its line number, counted from 1, is 3.
    QCOMPARE(name.value(u"hits"_s).toInt(), 3);
    QCOMPARE(name.value(u"risky"_s).toBool(), false);
    const QJsonObject line = name.value(u"lines"_s).toArray().at(2).toObject();
    QCOMPARE(line.value(u"line"_s).toInt(), 3);
    QCOMPARE(line.value(u"old"_s).toString(), u"america"_s);
    QCOMPARE(line.value(u"new"_s).toString(), u"America"_s);
    const QJsonObject bank = entries.at(1).toObject();
    QCOMPARE(bank.value(u"entry"_s).toString(), u"Bank"_s);
    // Only the fourth line. The bank in the first line belongs to the longer name, which is
    // matched first although the list has Bank before it.
    QCOMPARE(bank.value(u"hits"_s).toInt(), 1);
    QCOMPARE(bank.value(u"risky"_s).toBool(), true);
    QCOMPARE(bank.value(u"why"_s).toArray().size(), 1);
    QCOMPARE(entries.at(2).toObject().value(u"risky"_s).toBool(), false); // Cisco

    // Left out: the risky single word, not the name that holds it.
    run = velkaroCli(QStringList{u"-w"_s, list, u"--plain"_s, u"-o"_s, out, u"--skip-risky"_s, u"--report"_s, report}
                     + risk + QStringList{ctm});
    QCOMPARE(run.exitCode, 0);
    // The first line still gets its capital through Bank of America; only the bank standing alone
    // in the fourth line stays small.
    QCOMPARE(TempFolder::read(out), QByteArray("f 1 0 1 Bank 1\nf 1 1 1 of 1\nf 1 2 1 America 1\nf 1 3 1 bank 1\n"
                                               "f 1 4 1 Cisco 1\n"));
    QCOMPARE(QJsonDocument::fromJson(TempFolder::read(report)).object().value(u"leftOut"_s).toArray(),
             QJsonArray{u"Bank"_s});
}

// The guiless main sets up a QCoreApplication, so no display is needed. The class is declared in
// this source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
