/*
 * Checks the rule that decides whether a word of a recognised transcript starts a sentence, from
 * the pause before it, its neighbours and learned word weights. Tests build words by hand or write
 * a small model into a temporary folder, turn it into a SentenceStarts and compare decisions or
 * scores with sums worked out from the model's text. Several set two routes against each other: a
 * model loaded and then converted against one read straight from its file, looked-up entries
 * against plain words, number parsing against Qt and std::from_chars. The learner gets a made-up
 * corpus, and the last tests run the command-line program on files.
 */
#include "CtmLine.h"
#include "SentenceLearner.h"
#include "SentenceStarts.h"
#include "TestFixture.h"

#include <QProcess>

#include <charconv>
#include <cmath>
#include <cstring>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Word = SentenceStarts::Word;

// The word holds a view, not a copy, so the characters must outlive it; string literals do. Start
// and duration are in seconds, and the pause before a word runs from the previous word's start
// plus duration to its own start.
Word timed(const char *text, double start, double duration)
{
    Word w;
    w.text = QByteArrayView(text);
    w.start = start;
    w.duration = duration;
    w.timed = true;
    return w;
}

// Leaves the time fields at their defaults, so a rule sees no usable pause on either side of this
// word and a model scores it without any bin weight.
Word untimed(const char *text)
{
    Word w;
    w.text = QByteArrayView(text);
    return w;
}

// The rule keeps its weights as floats.
bool near(double a, double b)
{
    // The sums checked here have a handful of terms of size 3 or less, whose float rounding is far
    // below 1e-5, while the weights in the models differ by much more than that.
    return std::abs(a - b) < 1e-5;
}

// The words of a line-per-word list "word start duration" ("x" for a time
// that is not a number), decided in order as one file and channel.
QList<bool> decide(const SentenceStarts &rule, const std::vector<Word> &words)
{
    // The first word gets a null previous and the last a null next, which is how the rule learns
    // that there is no neighbour. The pointers go into the list itself, so it must not change
    // during the loop.
    QList<bool> out;
    for (size_t i = 0; i < words.size(); ++i)
        out.append(rule.startsSentence(i ? &words[i - 1] : nullptr, words[i],
                                       i + 1 < words.size() ? &words[i + 1] : nullptr));
    return out;
}

// A model of a few weights, as a file.
const QByteArray smallModel = "velkaro-sentence-model 1\n"
                              "# a comment\n"
                              "threshold 0\n"
                              "prior -2\n"
                              "pause-threshold 0.75\n"
                              "bins 0 0.5 1\n"
                              "bin-weights -1 1 2.5\n"
                              "word so 1.2\n"
                              "word and -0.5\n"
                              "previous thank -0.1\n"
                              "next-pair so we 1.6\n"
                              "previous-pair you so 0.3\n";

} // namespace

// Qt Test finds the slots by name: a slot ending in _data fills a table first, and the slot of the
// same name without the suffix then runs once per row. A new table needs both declared here, with
// matching names.
class TestSentences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pauseRule_data();
    void pauseRule();
    void modelDecidesByScore();
    void pauseBinsAtTheirEdges_data();
    void pauseBinsAtTheirEdges();
    void modelFoldsCase();
    void malformedModel_data();
    void malformedModel();
    void modelNumbersReadAsQtReadsThem_data();
    void modelNumbersReadAsQtReadsThem();
    void modelFileReadStraightDecidesAlike();
    void everyKnownWordFound();
    void timesReadAsFromChars_data();
    void timesReadAsFromChars();
    void modelSurvivesSaving();
    void alignment_data();
    void alignment();
    void learnsTaughtStarts();
    void learningFromFiles();
    void cliApplies_data();
    void cliApplies();
    void cliRefusesMalformedModel();
};

// Each row lists the words of one file and channel, the pause T in seconds and one expected
// decision per word. The first decision is true in each row, since a word with nothing before it
// starts a sentence.
void TestSentences::pauseRule_data()
{
    QTest::addColumn<std::vector<Word>>("words");
    QTest::addColumn<double>("pause");
    QTest::addColumn<QList<bool>>("starts");

    // The gaps are 0.1 s (10.3 to 10.4), 0.75 s (10.6 to 11.35) and 0 s (11.6 to 11.6). Only the
    // middle one reaches T, so equality counts as a pause.
    QTest::addRow("first word, pauses below and at T")
        << std::vector<Word>{timed("thanks", 10.0, 0.3), timed("and", 10.4, 0.2), timed("so", 11.35, 0.25),
                             timed("we", 11.6, 0.1)}
        << 0.75 << QList<bool>{true, false, true, false};
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so the gap up to 1.05 comes out just under
    // 0.75. A bare comparison with T would miss it; the rule has to allow a small tolerance.
    QTest::addRow("a gap a rounding error short of T counts")
        << std::vector<Word>{timed("a", 0.1, 0.2), timed("b", 1.05, 0.1)} << 0.75 << QList<bool>{true, true};
    // "two" starts before "one" does, so there is no gap to measure. "three" is then measured from
    // the end of "two", 3.1, which gives 0.1 s and not a pause.
    QTest::addRow("unordered time: no pause, and none after it")
        << std::vector<Word>{timed("one", 5.0, 0.2), timed("two", 3.0, 0.1), timed("three", 3.2, 0.1)}
        << 0.75 << QList<bool>{true, false, false};
    // "two" starts at 6.0 while "one" lasts until 7.0, but the starts are still in order. The
    // overlap counts as a gap of 0, not of -1, so it meets a T of 0.
    QTest::addRow("overlap: no pause")
        << std::vector<Word>{timed("one", 5.0, 2.0), timed("two", 6.0, 0.1)} << 0.0
        << QList<bool>{true, true};
    // "three" comes 7.9 s after the end of "one", yet does not start a sentence: the gap is taken
    // from the direct neighbour, and the rule does not look past an untimed word to an earlier
    // one.
    QTest::addRow("no usable time: no pause on either side")
        << std::vector<Word>{timed("one", 1.0, 0.1), untimed("two"), timed("three", 9.0, 0.1)} << 0.75
        << QList<bool>{true, false, false};
    // The gap is 0.3 s (1.1 to 1.4), equal to T on paper and again at the mercy of rounding. With
    // the 0.75 of the other rows it would not count.
    QTest::addRow("a lower T")
        << std::vector<Word>{timed("one", 1.0, 0.1), timed("two", 1.4, 0.1)} << 0.3
        << QList<bool>{true, true};
}

void TestSentences::pauseRule()
{
    QFETCH(std::vector<Word>, words);
    QFETCH(double, pause);
    QFETCH(QList<bool>, starts);
    QCOMPARE(decide(SentenceStarts::pauseRule(pause), words), starts);
}

void TestSentences::modelDecidesByScore()
{
    TempFolder dir;
    const SentenceStarts rule = SentenceStarts::fromModel(SentenceModel::load(dir.write(u"m.txt"_s, smallModel)));
    // Guards the rest of the test: a rule that fell back to pauses alone could still get some of
    // these decisions right.
    QVERIFY(rule.usesModel());
    // The header's worked example: -2 + 2.5 + 1.2 >= 0 starts; "and"
    // after 0.1 s: -2 - 1 - 0.5 does not.
    const Word thanks = timed("thanks", 10.0, 0.3);
    // "thanks" ends at 10.3, so this gap is 1 s and falls in the last bin, whose lower edge is 1
    // and whose weight is 2.5.
    const Word so = timed("so", 11.3, 0.25);
    QVERIFY(rule.startsSentence(&thanks, so, nullptr));
    QVERIFY(near(rule.score(&thanks, so, nullptr), -2 + 2.5 + 1.2));
    const Word andAfter = timed("and", 10.4, 0.2);
    QVERIFY(!rule.startsSentence(&thanks, andAfter, nullptr));
    // Without a pause "so" needs its pairs: -2 - 1 + 1.2 + 0.3 + 1.6 >= 0,
    // and without the next word -2 - 1 + 1.2 + 0.3 < 0.
    const Word you = timed("you", 11.0, 0.3);
    // "you" ends at 11.3, exactly where "so" starts, so the gap is 0 and the first bin's -1
    // applies. The sum with both pairs is 0.1, barely over the threshold of 0; without "we" it
    // drops to -1.5.
    const Word we = timed("we", 11.6, 0.1);
    QVERIFY(near(rule.score(&you, so, &we), -2 - 1 + 1.2 + 0.3 + 1.6));
    QVERIFY(rule.startsSentence(&you, so, &we));
    QVERIFY(!rule.startsSentence(&you, so, nullptr));
    // No usable time: the words alone, -2 + 1.2.
    const Word untimedSo = untimed("so");
    // "thanks" is not the model's "thank", so it adds no weight of its own. Words are matched
    // whole, not by their beginning.
    QVERIFY(near(rule.score(&thanks, untimedSo, nullptr), -2 + 1.2));
    // The first word of a file and channel always starts one.
    QVERIFY(rule.startsSentence(nullptr, andAfter, nullptr));
}

void TestSentences::pauseBinsAtTheirEdges_data()
{
    QTest::addColumn<QList<double>>("edges");
    // Taken from the model class rather than copied here, so a change to the learner's edges is
    // tested without touching this table.
    const std::vector<double> &learned = SentenceModel::defaultBinEdges();
    QTest::newRow("the learner's edges") << QList<double>(learned.begin(), learned.end());
    // 0.5 and 1 are where steps of a 128th of a second meet.
    QTest::newRow("edges where steps meet") << QList<double>{0, 0.5, 1, 2};
    // A 128th of a second is about 0.0078, so the edges 0, 0.001 and 0.002 all fall inside one
    // step. A lookup by step alone could not tell their bins apart.
    QTest::newRow("edges closer than a step") << QList<double>{0, 0.001, 0.002, 0.7};
    // The first edge is 0.3, so this row also covers gaps below every edge, such as 0, for which
    // binOf() must still give an index into the weights.
    QTest::newRow("edges at and beyond 16 s") << QList<double>{0.3, 15.999, 16, 40};
    // The bin between the two 0.2 edges has no width. Which of the equal edges wins is left to
    // binOf(), and the rule must pick the same one.
    QTest::newRow("equal edges") << QList<double>{0.2, 0.2, 0.9};
}

// Whatever way the rule finds a gap's bin, it is the bin binOf() gives,
// right at each edge too, where a gap a rounding error short of the edge
// belongs above it.
void TestSentences::pauseBinsAtTheirEdges()
{
    QFETCH(QList<double>, edges);
    // The threshold, the prior and the weights below are sums of a few powers of two, so float and
    // double hold them exactly and the scores can be compared with == instead of near().
    SentenceModel model;
    model.threshold = 0.25;
    model.prior = -1;
    model.binEdges.assign(edges.begin(), edges.end());
    // The weights are 0.125, 1.625, 3.125 and so on. Neighbouring bins are 1.5 apart, so a gap put
    // in the wrong bin always changes the score.
    for (qsizetype i = 0; i < edges.size(); ++i)
        model.binWeights.push_back(0.125 + 1.5 * double(i));
    const SentenceStarts rule = SentenceStarts::fromModel(model);
    // Fixed gaps that do not depend on the row's edges: no gap, nearly none, both sides of 16 s,
    // and some far beyond it.
    std::vector<double> gaps{0, 1e-12, 0.25, 15.9999, 16, 40, 1e6};
    for (double edge : edges) {
        // Steps of about the size of the tolerance around each edge, on both sides. For the edge
        // 0.5, a gap of 0.5 - 1e-12 belongs to the bin above and one of 0.5 - 2e-9 to the bin
        // below.
        for (double off : {-2e-9, -1e-9, -1e-12, 0.0, 1e-12, 1e-9})
            gaps.push_back(std::max(0.0, edge + off));
        // The nearest doubles below and above edge - 1e-9, where the tolerance ends. The second
        // argument of nextafter only gives the direction. For the edge 0 the results are negative,
        // hence the clamp: a negative start would be unordered time, not a gap.
        gaps.push_back(std::max(0.0, std::nextafter(edge - 1e-9, -1.0)));
        gaps.push_back(std::max(0.0, std::nextafter(edge - 1e-9, 2e6)));
    }
    for (double gap : gaps) {
        // A word right at the end of the one before: the gap is its start.
        const Word before = timed("before", 0, 0);
        // The previous word starts and ends at 0, so no addition or subtraction rounds the gap,
        // and the rule sees the same double that is given to binOf() below.
        const Word word = timed("word", gap, 0.1);
        const double expected =
            model.prior + model.binWeights[size_t(SentenceModel::binOf(model.binEdges, gap))] - model.threshold;
        // Seventeen significant digits identify a double exactly, so a failing gap can be copied
        // from the message and tried again.
        QVERIFY2(rule.score(&before, word, nullptr) == expected, qPrintable(QString::number(gap, 'g', 17)));
    }
}

// The model file spells its words in lower case while these words come in mixed case. None has a
// time, so each sum is the prior plus word and pair weights, without a bin.
void TestSentences::modelFoldsCase()
{
    TempFolder dir;
    const SentenceStarts rule = SentenceStarts::fromModel(SentenceModel::load(dir.write(u"m.txt"_s, smallModel)));
    const Word thank = untimed("Thank");
    QVERIFY(near(rule.score(&thank, untimed("SO"), nullptr), -2 + 1.2 - 0.1));
    const Word you = untimed("You");
    const Word we = untimed("WE");
    QVERIFY(near(rule.score(&you, untimed("So"), &we), -2 + 1.2 + 0.3 + 1.6));

    // Entries looked up once per spelling decide as the words do; an
    // unknown word's entry is known to hold nothing.
    Word youKnown = you;
    Word soKnown = untimed("so");
    Word weKnown = we;
    Word otherKnown = untimed("other");
    // An entry belongs to the rule that gave it. It takes the place of finding the word again, so
    // it must come from the rule that later scores the word.
    youKnown.entry = rule.entryOf(youKnown.text);
    soKnown.entry = rule.entryOf(soKnown.text);
    weKnown.entry = rule.entryOf(weKnown.text);
    otherKnown.entry = rule.entryOf(otherKnown.text);
    // An entry has three states: never looked up, looked up and unknown, and known. The second
    // must differ from the first, or an unknown word would be searched for again at each use.
    QVERIFY(otherKnown.entry.lookedUp() && !otherKnown.entry.known());
    // "so" here and "So" on the other side also check that folding happens before the entry is
    // found. Both sides must add the same weights: -2 + 1.2 + 0.3 + 1.6.
    QCOMPARE(rule.score(&youKnown, soKnown, &weKnown), rule.score(&you, untimed("So"), &we));
    QCOMPARE(rule.score(&youKnown, otherKnown, &weKnown), rule.score(&you, untimed("other"), &we));
}

// Each row gives a model's text and a part of the message expected for it. Line numbers start at 1
// and count blank lines and comments, so that they agree with what an editor shows.
void TestSentences::malformedModel_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("problem");

    QTest::addRow("not a model at all") << QByteArray("hello\n") << u"line 1 should say"_s;
    QTest::addRow("empty: its one line, empty") << QByteArray() << u"line 1 should say"_s;
    // The first line that is neither blank nor a comment should be the header. There is none, so
    // the last line is named; the break at its end does not open a fourth.
    QTest::addRow("comments only") << QByteArray("# a\n\n# b\n") << u"line 3 should say"_s;
    QTest::addRow("a word for a number")
        << QByteArray("velkaro-sentence-model 1\nthreshold 0\nprior high\n") << u"line 3 holds \"high\""_s;
    QTest::addRow("an unknown line")
        << QByteArray("velkaro-sentence-model 1\n\n# c\nbins 0 1\nbin-weights 0 0\nsomething so 1\n")
        << u"line 6 starts with \"something\""_s;
    // A pair line holds four fields: its kind, two words and the weight. With one word missing,
    // the 1 must not be taken for the second word.
    QTest::addRow("a pair short of a word")
        << QByteArray("velkaro-sentence-model 1\nbins 0 1\nbin-weights 0 0\nnext-pair so 1\n")
        << u"line 4 should hold 4 fields"_s;
    QTest::addRow("bins falling") << QByteArray("velkaro-sentence-model 1\nbins 1 0\n")
                                  << u"line 2 should list the bins' edges in rising order"_s;
    // Two edges make two bins, the last one open at the top, so two weights are needed and one
    // leaves the line short.
    QTest::addRow("fewer weights than bins")
        << QByteArray("velkaro-sentence-model 1\nbins 0 1\nbin-weights 0\n") << u"line 3 ends without"_s;
    QTest::addRow("a line that is not UTF-8, after CR LF breaks")
        << QByteArray("velkaro-sentence-model 1\r\n\r\nword caf\xE9 1\n") << u"line 3 is not UTF-8 text"_s;
    // Qt's number parsing accepts "inf", so a successful conversion is not enough. An infinite
    // weight would swamp every other term of a score.
    QTest::addRow("an infinite weight")
        << QByteArray("velkaro-sentence-model 1\nbins 0\nbin-weights 0\nword so inf\n") << u"line 4 holds \"inf\""_s;
}

void TestSentences::malformedModel()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, problem);
    TempFolder dir;
    const QString file = dir.write(u"model.txt"_s, text);
    // The message has to name the file as well as the line, since a user sees it without knowing
    // which model was being read.
    const QString message = errorOf([&] { SentenceModel::load(file); });
    QVERIFY2(message.contains(file), qPrintable(message));
    QVERIFY2(message.contains(problem), qPrintable(message));
    // Read straight into a rule, the same message.
    QCOMPARE(errorOf([&] { SentenceStarts::fromModelFile(file); }), message);
}

// Each row is a spelling of a weight. Models may be edited by hand, so spellings a saved model
// would not contain must give Qt's value too.
void TestSentences::modelNumbersReadAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("number");

    // The plain decimals a model is written with, read from their bytes.
    QTest::addRow("a weight") << QByteArray("-2.05371");
    QTest::addRow("a tenth, not a double") << QByteArray("0.1");
    QTest::addRow("an integer") << QByteArray("7");
    // Any 15 decimal digits fit in the 53 bits of a double's mantissa. Sixteen may not, as
    // integers are exact only up to 9007199254740992, so the next group starts with a 16-digit
    // number.
    QTest::addRow("15 digits") << QByteArray("12345678.9012345");
    // -0 equals 0 under ==, so only the comparison of bytes in the test can tell whether the sign
    // was kept.
    QTest::addRow("minus zero") << QByteArray("-0");
    // What the bytes' path leaves to Qt.
    QTest::addRow("16 digits") << QByteArray("1234567.890123456");
    QTest::addRow("an exponent") << QByteArray("1.5e-05");
    QTest::addRow("a plus") << QByteArray("+1.5");
    QTest::addRow("a leading zero") << QByteArray("007.5");
    QTest::addRow("no digit after the point") << QByteArray("3.");
    QTest::addRow("no digit before the point") << QByteArray(".25");
}

void TestSentences::modelNumbersReadAsQtReadsThem()
{
    QFETCH(QByteArray, number);
    bool ok = false;
    // Qt's own conversion is the reference. The check of ok below keeps a row with a spelling Qt
    // refuses from being compared with a meaningless 0.
    const double qt = QString::fromLatin1(number).toDouble(&ok);
    QVERIFY(ok);
    TempFolder dir;
    // Blanks at the line's ends, a no-break space among them, are trimmed
    // as from a string.
    const SentenceModel model = SentenceModel::load(dir.write(
        u"m.txt"_s, "velkaro-sentence-model 1\nbins 0\nbin-weights 0\n\tword so " + number + " \xC2\xA0\n"));
    // One feature and no more: the tab before "word" and the no-break space after the number must
    // neither hide the line nor become part of a field.
    QCOMPARE(model.features.size(), size_t(1));
    // Bit for bit: a model's decisions must not move.
    QVERIFY2(std::memcmp(&model.features[0].weight, &qt, sizeof qt) == 0,
             qPrintable(u"%1 read as %2"_s.arg(model.features[0].weight, 0, 'g', 17).arg(qt, 0, 'g', 17)));
}

void TestSentences::modelFileReadStraightDecidesAlike()
{
    // Words in several features, pairs, a non-ASCII word, a feature given
    // twice (the weights add up) and more bins than the rule halves.
    QByteArray text = "velkaro-sentence-model 1\nthreshold -0.17\nprior -0.35\n"
                      "bins 0 0.01 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 1 1.3 2 3 4 5 6 8\n"
                      "bin-weights -2 -1.5 -1.2 -0.9 -0.6 -0.1 0 0.7 1 1.6 2 2.2 1 0.4 0.3 0.2 0.1 0\n"
                      "word so 1.2\nword so 0.3\nprevious thank -0.1\nnext we 0.5\nword we -0.4\n"
                      "previous-pair you so 0.3\nnext-pair so we 1.6\nword \xC3\xA9t\xC3\xA9 0.25\n";
    // A chain of 200 pairs, "w0 w1" to "w199 w200", with weights from 0.00 to 0.09. Except at the
    // two ends each word closes one pair and opens the next: w5 belongs to "w4 w5" and to "w5 w6",
    // so its entry must serve both.
    for (int i = 0; i < 200; ++i)
        text += "next-pair w" + QByteArray::number(i) + " w" + QByteArray::number(i + 1) + " 0.0" +
                QByteArray::number(i % 10) + "\n";
    TempFolder dir;
    const QString file = dir.write(u"m.txt"_s, text);
    const SentenceStarts viaModel = SentenceStarts::fromModel(SentenceModel::load(file));
    const SentenceStarts straight = SentenceStarts::fromModelFile(file);
    const char *texts[] = {"so", "SO", "we", "you", "thank", "\xC3\x89T\xC3\xA9", "w5", "w6", "other"};
    // Nine spellings on each side and six gaps give 486 combinations, each scored with and without
    // a next word. They mix cases, a non-ASCII word, words from the long chain and one the model
    // does not know.
    for (const char *a : texts) {
        for (const char *b : texts) {
            // The gaps run from none to 100 s, far past the last edge of 8, where the last bin
            // still applies.
            for (double gap : {0.0, 0.05, 0.75, 2.5, 7.0, 100.0}) {
                const Word before = timed(a, 10.0, 0.5);
                const Word word = timed(b, 10.5 + gap, 0.3);
                const Word after = untimed("we");
                QCOMPARE(straight.score(&before, word, &after), viaModel.score(&before, word, &after));
                QCOMPARE(straight.score(&before, word, nullptr), viaModel.score(&before, word, nullptr));
            }
        }
    }
    // "so" twice adds up; no pause puts it in the first bin.
    const Word you = timed("you", 1, 0.5);
    // The terms in order: the prior, the first bin, "so" as 1.2 + 0.3, the pair "you so", and the
    // threshold of -0.17 taken away, which adds 0.17. This also pins down that a score already has
    // its threshold subtracted, so a decision compares it with 0.
    QVERIFY(near(straight.score(&you, timed("so", 1.5, 0.1), nullptr), -0.35 - 2 + 1.5 + 0.3 + 0.17));
}

void TestSentences::everyKnownWordFound()
{
    // Enough words that their keys fill many bits of what turns unknown
    // words away, half of them known only as the second word of a pair:
    // each must still be found, in any case, and no unknown word.
    QByteArray text = "velkaro-sentence-model 1\nthreshold 0\nprior 0\nbins 0\nbin-weights 0\n";
    // 1500 pairs: k0 with k1, k2 with k3 and so on. Even numbers appear only as first words and
    // odd ones only as second words, 3000 known words in all.
    for (int i = 0; i < 3000; i += 2)
        text += "next-pair k" + QByteArray::number(i) + " k" + QByteArray::number(i + 1) + " 0.5\n";
    TempFolder dir;
    const QString file = dir.write(u"m.txt"_s, text);
    const SentenceStarts viaModel = SentenceStarts::fromModel(SentenceModel::load(file));
    const SentenceStarts straight = SentenceStarts::fromModelFile(file);
    // Both ways of building a rule are checked, since each might fill its word tables differently.
    for (const SentenceStarts *rule : {&viaModel, &straight}) {
        for (int i = 0; i < 3000; ++i) {
            const QByteArray known = "k" + QByteArray::number(i);
            QVERIFY2(rule->entryOf(known).known(), known.constData());
            QVERIFY2(rule->entryOf(known.toUpper()).known(), known.constData());
            // A quick filter may let an unknown word through by chance, so the answer must rest on
            // the word itself. Three thousand unknown words make such chance hits likely to be
            // tried.
            const QByteArray unknown = "u" + QByteArray::number(i);
            QVERIFY2(!rule->entryOf(unknown).known(), unknown.constData());
        }
        // A pair found through the entries, as through the words.
        Word first = untimed("k10");
        // Upper case on one side only, so the pair is found only if its words are folded before
        // they are combined.
        Word second = untimed("K11");
        QVERIFY(near(rule->score(nullptr, first, &second), 0.5));
        // The entries are fetched again on each turn of the loop from the rule under test; those
        // of the other rule would not fit its tables.
        first.entry = rule->entryOf(first.text);
        second.entry = rule->entryOf(second.text);
        QVERIFY(near(rule->score(nullptr, first, &second), 0.5));
    }
}

// Each row is one time field, a number or not. The expected value is computed in the test, so a
// new spelling needs only a row.
void TestSentences::timesReadAsFromChars_data()
{
    QTest::addColumn<QByteArray>("time");

    QTest::addRow("two decimals") << QByteArray("6199.41");
    // Eight bytes is the longest field that fits in one 64-bit word; the nine-byte row further
    // down is the first that does not.
    QTest::addRow("two decimals, eight bytes") << QByteArray("12345.67");
    QTest::addRow("two decimals, below one") << QByteArray("0.23");
    QTest::addRow("one decimal") << QByteArray("1.4");
    QTest::addRow("six decimals") << QByteArray("0.000001");
    QTest::addRow("an integer") << QByteArray("10");
    QTest::addRow("zero") << QByteArray("0");
    QTest::addRow("nine bytes") << QByteArray("123456.78");
    QTest::addRow("a leading zero") << QByteArray("00.25");
    QTest::addRow("a leading zero, integer") << QByteArray("01");
    QTest::addRow("negative") << QByteArray("-1.25");
    QTest::addRow("a plus") << QByteArray("+1.25");
    QTest::addRow("no digit after the point") << QByteArray("1.");
    QTest::addRow("no digit before the point") << QByteArray(".5");
    // from_chars stops at the second point after reading 1.2, so the field is not a number as a
    // whole and must be refused, not cut short.
    QTest::addRow("two points") << QByteArray("1.2.3");
    QTest::addRow("two points, two decimals") << QByteArray("1.2.34");
    // Valid for from_chars in its default format, which gives 1000, though the field holds a
    // letter. The next row holds a letter too and is not a number.
    QTest::addRow("an exponent") << QByteArray("1e3");
    QTest::addRow("a letter among digits") << QByteArray("12a.45");
    QTest::addRow("not a number") << QByteArray("x");
}

void TestSentences::timesReadAsFromChars()
{
    QFETCH(QByteArray, time);
    // What a time field has always meant: std::from_chars of the whole
    // field, after a plus.
    double expected = 0;
    // from_chars does not accept a leading plus, so one is taken off first. A minus it reads
    // itself.
    const QByteArrayView field = time.startsWith('+') ? QByteArrayView(time).sliced(1) : QByteArrayView(time);
    const auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), expected);
    // Both conditions are needed: for "12a.45" there is no error, but the conversion stops after
    // "12".
    const bool number = error == std::errc() && stop == field.data() + field.size();

    double value = 0;
    // The value is looked at only when the field is a number; for a refused field the test asks
    // nothing of it.
    QCOMPARE(CtmLine::seconds(time, &value), number);
    if (number)
        QVERIFY(std::memcmp(&value, &expected, sizeof value) == 0);
    // A streamed line is read 64 bytes at a time: the time well inside
    // them, and with its 8 bytes reaching past them.
    for (int pad : {0, 40, 50, 53}) {
        // The first time starts at byte pad + 4, counted from 0. With a pad of 50 its 8 bytes end
        // at 62, still inside the first 64; with 53 they run from 57 to 65. The same text stands
        // for start and duration, so the field is also read at a second position, one field later.
        QByteArray buffer = "f" + QByteArray(pad, 'f') + " 1 " + time + " " + time + " word 1.0";
        // Taken before the blanks are added: the line ends at its own last byte, while the 64
        // bytes behind it keep a read of 64 bytes from any place in the line within the buffer.
        const qsizetype length = buffer.size();
        buffer += QByteArray(64, ' ');
        CtmLine ctm;
        CtmLine::Head head;
        QByteArray decoded;
        // The word is returned even when the time is not a number. Only the head's timed flag
        // tells the two apart, and known must be set in both cases.
        QCOMPARE(ctm.word(QByteArrayView(buffer.constData(), length), &decoded, true, &head), QByteArrayView("word"));
        QVERIFY(head.known);
        QCOMPARE(head.timed, number);
        if (number) {
            QVERIFY2(std::memcmp(&head.start, &expected, sizeof expected) == 0, qPrintable(u"pad %1"_s.arg(pad)));
            QVERIFY2(std::memcmp(&head.duration, &expected, sizeof expected) == 0, qPrintable(u"pad %1"_s.arg(pad)));
        }
    }
}

void TestSentences::modelSurvivesSaving()
{
    TempFolder dir;
    SentenceModel model = SentenceModel::load(dir.write(u"m.txt"_s, smallModel));
    // Added in memory rather than through the file, so saving has to write the non-ASCII word as
    // UTF-8 for loading to accept it. The second word stays empty because this kind of feature has
    // just one.
    model.features.push_back({SentenceModel::Kind::Current, "\xC3\xA9t\xC3\xA9", {}, 0.25});
    const QString saved = dir.path(u"saved.txt"_s);
    model.save(saved);
    const SentenceModel again = SentenceModel::load(saved);
    // Compares the models in their written form, which covers the settings and the features at
    // once.
    QCOMPARE(again.lines(), model.lines());
    // A non-ASCII word is found in any case.
    const SentenceStarts rule = SentenceStarts::fromModel(again);
    // A previous word is needed, since without one the word would be the first of its file. "x" is
    // unknown and untimed, so only the prior and the added weight remain: -1.75.
    const Word previous = untimed("x");
    QVERIFY(near(rule.score(&previous, untimed("\xC3\x89T\xC3\x89"), nullptr), -2 + 0.25));
}

// The expected list has one number for each word of a: the index in b of the same word, or -1
// where it has none. The band limits how far from the diagonal the alignment searches at first.
void TestSentences::alignment_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<qsizetype>("band");
    QTest::addColumn<QList<qsizetype>>("matched");

    QTest::addRow("equal") << u"a b c"_s << u"a b c"_s << qsizetype(400) << QList<qsizetype>{0, 1, 2};
    QTest::addRow("a word inserted in a") << u"a x b c"_s << u"a b c"_s << qsizetype(400)
                                          << QList<qsizetype>{0, -1, 1, 2};
    // Words only b has leave no mark of their own; they show as a jump in the indices, here from 0
    // to 3.
    QTest::addRow("words deleted from a") << u"a d"_s << u"a b c d"_s << qsizetype(400)
                                          << QList<qsizetype>{0, 3};
    // A word replaced by another counts as unmatched, not as aligned to its replacement: only
    // equal words may pass on where a sentence starts.
    QTest::addRow("a substitution") << u"a x c"_s << u"a b c"_s << qsizetype(400)
                                    << QList<qsizetype>{0, -1, 2};
    // The result still has a's length when b is empty, so callers can index it by a's words
    // without a special case.
    QTest::addRow("empty b") << u"a b"_s << QString() << qsizetype(400) << QList<qsizetype>{-1, -1};
    // Narrow bands: the table is no longer whole, the alignment still right.
    QTest::addRow("insertions and deletions, band 1")
        << u"p a b x c d e y f g"_s << u"a b c d e f g q"_s << qsizetype(1)
        << QList<qsizetype>{-1, 0, 1, -1, 2, 3, 4, -1, 5, 6};
    // The best path leaves the band: it is widened.
    QTest::addRow("a stretch missing from a, band 1")
        << u"p q r s t u v w"_s << u"p 1 2 3 4 5 6 q r s t u v w"_s << qsizetype(1)
        << QList<qsizetype>{0, 7, 8, 9, 10, 11, 12, 13};
    // No word is found once in each, so the band stays on the diagonal
    // until it is widened.
    QTest::addRow("a stretch missing from a, no word once in each, band 1")
        << u"p q p q p q p q"_s << u"p 1 2 3 4 5 6 q p q p q p q"_s << qsizetype(1)
        << QList<qsizetype>{0, 7, 8, 9, 10, 11, 12, 13};
    // "f" is at index 1 in a and 5 in b, four off the diagonal, which a band of 1 does not reach
    // as it stands.
    QTest::addRow("many more words in b, band 1")
        << u"a f"_s << u"a b c d e f"_s << qsizetype(1) << QList<qsizetype>{0, 5};
}

void TestSentences::alignment()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(qsizetype, band);
    QFETCH(QList<qsizetype>, matched);
    // A word's first UTF-16 unit serves as its id, so the words in the table must differ in their
    // first character; two words such as "be" and "by" would count as equal.
    auto ids = [](const QString &text) {
        std::vector<int> out;
        for (const QString &w : text.split(u' ', Qt::SkipEmptyParts))
            out.push_back(w.at(0).unicode());
        return out;
    };
    const std::vector<qsizetype> got = SentenceLearner::align(ids(a), ids(b), band);
    QCOMPARE(QList<qsizetype>(got.begin(), got.end()), matched);
}

namespace {

// A recording: its corrected lines and its CTM, where "so" starts a
// sentence after a short pause and "and" goes on after a long one, so that
// only the words can teach it.
void tinyCorpus(QStringList *corrected, QStringList *ctm, int repeats)
{
    // The end of the last word. It runs on through all repeats, so the times keep rising and the
    // first word of a repeat follows the last of the one before after 0.05 s.
    double t = 0;
    auto word = [&](const QString &w, double gap) {
        t += gap;
        ctm->append(u"rec A %1 0.20 %2 1.00"_s.arg(t, 0, 'f', 2).arg(w));
        t += 0.2;
    };
    // Each repeat gives eight words, two sentences and 3.5 s. The CTM words lack the capitals and
    // punctuation of the corrected lines, so matching has to look past both. "so" starts a
    // sentence after 0.1 s and "and" does not after 1.5 s, which no single pause threshold can get
    // right together.
    for (int i = 0; i < repeats; ++i) {
        corrected->append(u"We grew, and revenue rose."_s);
        corrected->append(u"So margins held."_s);
        word(u"we"_s, 0.05);
        word(u"grew"_s, 0.05);
        word(u"and"_s, 1.5);
        word(u"revenue"_s, 0.05);
        word(u"rose"_s, 0.05);
        word(u"so"_s, 0.1);
        word(u"margins"_s, 0.05);
        word(u"held"_s, 0.05);
    }
}

} // namespace

void TestSentences::learnsTaughtStarts()
{
    QStringList corrected;
    QStringList ctm;
    // Twenty repeats make 160 recognised words and 40 taught sentences.
    tinyCorpus(&corrected, &ctm, 20);
    // A recogniser's slip: one word more and one less than the corrected text.
    ctm.insert(3, u"rec A 0.31 0.01 uh 1.00"_s);
    // The index counts the inserted "uh": entry 10 is now "grew" of the second repeat. One word in
    // and one out leaves the total at 160, as checked below.
    ctm.removeAt(10);
    SentenceLearner learner;
    learner.add(corrected, ctm);
    const SentenceModel model = learner.learn();
    const SentenceLearner::Summary seen = learner.summary();
    QCOMPARE(seen.recognisedWords, qsizetype(160));
    // At most two of the 40 taught sentences may go uncounted. The gain is held to the same bound,
    // so the model must get nearly all of them right beyond what its baseline does.
    QVERIFY(seen.starts >= 38);
    QVERIFY(seen.gainOnTraining >= 38);

    const SentenceStarts rule = SentenceStarts::fromModel(model);
    // The words are placed as in the corpus: "rose" ends at 1.2 and "so" follows at 1.3, so the
    // pause is 0.1 s and the words have to carry the decision.
    const Word rose = timed("rose", 1.0, 0.2);
    const Word so = timed("so", 1.3, 0.2);
    const Word margins = timed("margins", 1.55, 0.2);
    QVERIFY(rule.startsSentence(&rose, so, &margins));
    const Word grew = timed("grew", 1.0, 0.2);
    // "grew" also ends at 1.2, which puts 1.5 s before "and": the longest pause of the corpus, and
    // still no start.
    const Word andAfterPause = timed("and", 2.7, 0.2);
    const Word revenue = timed("revenue", 2.95, 0.2);
    QVERIFY(!rule.startsSentence(&grew, andAfterPause, &revenue));
    QVERIFY(!rule.startsSentence(&so, margins, nullptr));
    // The pause rule alone gains nothing here: every long pause is wrong.
    QVERIFY(model.pauseThreshold > 1.5);
}

void TestSentences::learningFromFiles()
{
    TempFolder dir;
    QStringList corrected;
    QStringList ctm;
    tinyCorpus(&corrected, &ctm, 5);
    // The program pairs files by base name: call1.txt is matched with call1.ctm in the folder
    // given as recognised.
    dir.write(u"corrected/call1.txt"_s, corrected.join(u'\n').toUtf8() + '\n');
    dir.write(u"ctm/call1.ctm"_s, ctm.join(u'\n').toUtf8() + '\n');
    const Run run = velkaroCli({u"learn"_s, u"--sentence-model"_s, dir.path(u"model.txt"_s), u"--recognised"_s,
                         dir.path(u"ctm"_s), dir.path(u"corrected/call1.txt"_s)});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("40 recognised words, 39 aligned to the same word"), run.out.constData());
    const SentenceStarts rule = SentenceStarts::fromModel(SentenceModel::load(dir.path(u"model.txt"_s)));
    // Neither word has a time, so the saved model must know from the words alone that "so" starts
    // a sentence here.
    const Word rose = untimed("rose");
    QVERIFY(rule.startsSentence(&rose, untimed("so"), nullptr));

    // A corrected transcript without its CTM is named.
    dir.write(u"corrected/call2.txt"_s, "Hello.\n");
    // No call2.ctm was written. The run must fail and name both the transcript and the CTM it
    // looked for, so that the user can see which one to supply.
    const Run missing = velkaroCli({u"learn"_s, u"--sentence-model"_s, dir.path(u"model2.txt"_s), u"--recognised"_s,
                             dir.path(u"ctm"_s), dir.path(u"corrected/call2.txt"_s)});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("call2.txt") && missing.err.contains("call2.ctm"), missing.err.constData());
}

void TestSentences::cliApplies_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("ctm");
    QTest::addColumn<QByteArray>("expected");
    // The last line of the program's summary: how many words were capitalised because they start a
    // sentence. Words that already had a capital, or whose spelling comes from the list, are not
    // in this count.
    QTest::addColumn<QByteArray>("sixthRow");

    // With the plain pause rule four words are counted: "thanks" and "and" as the first of their
    // channels, "so" and the last word of rec B after 0.8 s. "apple", "utrecht", "iphone" and
    // "Okay" also follow such a pause, but the list or their own capital settles them.
    const QByteArray ctm = "rec A 0.00 0.20 thanks 1.00\n"    // first of rec/A
                           "rec A 1.00 0.20 apple 1.00\n"     // the list's lower-case word
                           "rec A 2.00 0.20 so 1.00\n"
                           "rec A 3.00 0.20 utrecht 1.00\n"   // the list's word
                           "rec A 4.00 0.20 iphone 1.00\n"    // the list spells it "iPhone"
                           "rec A 5.00 0.20 Okay 1.00\n"      // already capitalised
                           "rec A 3.00 0.20 we 1.00\n"        // runs backwards
                           "rec A 9.00 x we 1.00\n"           // no usable time
                           "rec B 9.10 0.20 and 1.00\n"       // first of rec/B
                           "rec B 9.40 0.20 <unk> 1.00\n"     // after 0.1 s
                           "rec B 10.40 0.20 \xC3\xA9t\xC3\xA9 1.00\n";
    // Each word of rec/A up to "Okay" follows a pause of 0.8 s.
    QTest::addRow("pause rule")
        << QStringList{u"--sentence-starts"_s} << ctm
        << QByteArray("rec A 0.00 0.20 Thanks 1.00\n"
                      "rec A 1.00 0.20 apple 1.00\n"
                      "rec A 2.00 0.20 So 1.00\n"
                      "rec A 3.00 0.20 Utrecht 1.00\n"
                      "rec A 4.00 0.20 iPhone 1.00\n"
                      "rec A 5.00 0.20 Okay 1.00\n"
                      "rec A 3.00 0.20 we 1.00\n"
                      "rec A 9.00 x we 1.00\n"
                      "rec B 9.10 0.20 And 1.00\n"
                      "rec B 9.40 0.20 <unk> 1.00\n"
                      "rec B 10.40 0.20 \xC3\x89t\xC3\xA9 1.00\n")
        << QByteArray("4\tsentence starts capitalised\n");
    // No gap in this CTM reaches 1.2 s, so just the first word of each channel is capitalised,
    // which makes two. "Utrecht" and "iPhone" keep the list's spelling, as that does not depend on
    // pauses.
    QTest::addRow("a pause of 1.2 s")
        << QStringList{u"--sentence-starts"_s, u"--pause"_s, u"1.2"_s} << ctm
        << QByteArray("rec A 0.00 0.20 Thanks 1.00\n"
                      "rec A 1.00 0.20 apple 1.00\n"
                      "rec A 2.00 0.20 so 1.00\n"
                      "rec A 3.00 0.20 Utrecht 1.00\n"
                      "rec A 4.00 0.20 iPhone 1.00\n"
                      "rec A 5.00 0.20 Okay 1.00\n"
                      "rec A 3.00 0.20 we 1.00\n"
                      "rec A 9.00 x we 1.00\n"
                      "rec B 9.10 0.20 And 1.00\n"
                      "rec B 9.40 0.20 <unk> 1.00\n"
                      "rec B 10.40 0.20 \xC3\xA9t\xC3\xA9 1.00\n")
        << QByteArray("2\tsentence starts capitalised\n");
    // NIST's CTM: a comment holds no word and parts no neighbours.
    QTest::addRow("NIST CTM")
        << QStringList{u"--sentence-starts"_s, u"--nist"_s}
        << QByteArray(";; a comment\nrec A 0.00 0.20 so\nrec A 0.30 0.20 we\n;; another\nrec A 1.50 0.20 iphone\n"
                      "rec A 2.50 0.20 grew\n")
        << QByteArray(";; a comment\nrec A 0.00 0.20 So\nrec A 0.30 0.20 we\n;; another\nrec A 1.50 0.20 iPhone\n"
                      "rec A 2.50 0.20 Grew\n")
        << QByteArray("2\tsentence starts capitalised\n");
}

void TestSentences::cliApplies()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, ctm);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, sixthRow);
    TempFolder dir;
    // "apple" is the list's word in lower case: left alone even where a
    // sentence starts.
    const QString list = dir.write(u"list.txt"_s, "Utrecht\niPhone\napple\n");
    // Input and output are separate files, so the result can be compared byte for byte: times,
    // scores, comments and unchanged words must come through as they were.
    const QString in = dir.write(u"in.ctm"_s, ctm);
    const QString out = dir.path(u"out.ctm"_s);
    const Run run = velkaroCli(QStringList{u"-w"_s, list, u"--plain"_s, u"-o"_s, out} + options + QStringList{in});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(TempFolder::read(out), expected);
    // Only the end of the output is checked, so the rows before the count may change without
    // breaking this test.
    QVERIFY2(run.out.endsWith(sixthRow), run.out.constData());
}

void TestSentences::cliRefusesMalformedModel()
{
    TempFolder dir;
    const QString model = dir.write(u"model.txt"_s, "velkaro-sentence-model 1\nthreshold zero\n");
    const QString in = dir.write(u"in.ctm"_s, "rec A 0 1 so 1\n");
    const QString out = dir.path(u"out.ctm"_s);
    const Run run = velkaroCli({u"-w"_s, dir.write(u"list.txt"_s, "A\n"), u"--sentence-model"_s, model, u"-o"_s, out, in});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(model.toUtf8()) && run.err.contains("line 2"), run.err.constData());
    // The marker read() gives for a file that is not there: a refused model must not leave an
    // empty or half-written output behind.
    QCOMPARE(TempFolder::read(out), QByteArray("<missing>"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSentences)
#include "tst_sentences.moc"
