/*
 * Checks how words compare, the sorted list built on that comparison, plain text lines, and the
 * tally that narrows words to a list's entries. The comparison tests take a QCollator as the
 * measure: whatever shortcut settles a pair must give the collator's sign. The list tests then
 * take the comparison as given and use it to judge order, duplicates and look-ups. Random words
 * come from generators with fixed seeds, so a failing pair turns up again on the next run. The
 * test class holds no data; its functions build their own lists.
 */
#include "SortedWordList.h"
#include "TextLines.h"
#include "VelkaroError.h"
#include "WordComparison.h"
#include "WordTally.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// Comparisons promise a sign, not a size, so results are cut down to -1, 0 or 1 before they are
// matched: -7 gives 0 - 1 = -1.
int sign(int c)
{
    return (c > 0) - (c < 0);
}

// A word of `fewest` to `most` pieces drawn at random.
template<size_t N>
QString randomWord(QRandomGenerator &random, const QString (&pieces)[N], int fewest, int most)
{
    QString w;
    // bounded() excludes its upper limit, so the + 1 makes `most` reachable: for 1 to 6 it draws 0
    // to 5 and adds 1. With `fewest` 0 the word can be empty.
    const int parts = fewest + random.bounded(most - fewest + 1);
    // The cast to int picks one overload of bounded(); a size_t would fit several equally well and
    // not compile.
    for (int i = 0; i < parts; ++i)
        w += pieces[random.bounded(int(N))];
    return w;
}

} // namespace

class TestWordList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there. The names must therefore change together.
    void comparison_data();
    void comparison();
    void plainWordsCompareAsTheCollator();
    void plainOrderHoldsWhereClaimed_data();
    void plainOrderHoldsWhereClaimed();
    void sortedAddKeepsFirstSpelling();
    void bulkEqualsOneByOne_data();
    void bulkEqualsOneByOne();
    void lookUp();
    void randomWordsAgreeWithTheCollator();
    void listErrors();
    void sortingSwitchedOff();
    void narrowingKeepsTheListOrder_data();
    void narrowingKeepsTheListOrder();
    void text();
};

void TestWordList::comparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The sign of compare(a, b); comparison() derives the answer for the swapped pair from it.
    QTest::addColumn<int>("sign");
    QTest::addRow("case ignored") << u"Utrecht"_s << u"UTRECHT"_s << 0;
    // Case is ignored but accents are not, so ignoring case must not be done by comparing base
    // letters alone.
    QTest::addRow("accent counts") << u"e"_s << u"\u00E9"_s << -1;
    QTest::addRow("linguistic, not code point") << u"a"_s << u"B"_s << -1;
    QTest::addRow("punctuation counts") << u"co-op"_s << u"coop"_s << -1;
    QTest::addRow("length counts") << u"Leiden"_s << u"Leiden "_s << -1;
    QTest::addRow("empty first") << QString() << u"a"_s << -1;
    QTest::addRow("digits before letters") << u"9a"_s << u"A9"_s << -1;
    // Equal up to the end of the shorter word even though the case differs, so the length decides.
    QTest::addRow("a beginning first") << u"utrecht"_s << u"Utrecht2"_s << -1;
    QTest::addRow("case only at the end") << u"Route66"_s << u"rOUTE66"_s << 0;
}

// Two words of ASCII letters and digits are settled from their bytes; the
// answer must be the collator's, whatever the letters, digits and lengths.
void TestWordList::plainWordsCompareAsTheCollator()
{
    // The last four pieces hold characters other than ASCII letters and digits, so plain pairs,
    // mixed pairs and pairs with no plain word all come up. "aa", "ch" and "ij" are there because
    // some languages sort such pairs as a letter of their own.
    const QString pieces[] = {u"a"_s, u"A"_s, u"b"_s, u"Z"_s, u"z"_s, u"m"_s, u"0"_s, u"9"_s, u"5"_s,
                              u"aa"_s, u"ch"_s, u"ij"_s, u"y"_s, u"Q"_s, u"-"_s, u"'"_s, u"_"_s, u"\u00E9"_s};
    QRandomGenerator random(11);
    for (int i = 0; i < 20000; ++i) {
        // From no pieces to four, so empty words, equal words and words that begin another one
        // turn up as well.
        const QString a = randomWord(random, pieces, 0, 4);
        const QString b = randomWord(random, pieces, 0, 4);
        QVERIFY2(sign(WordComparison::compare(a, b)) == sign(WordComparison::collator().compare(a, b)),
                 qPrintable(a + u" / "_s + b));
    }
}

void TestWordList::comparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // The fetched column `sign` hides the function of that name, hence the leading colons.
    QCOMPARE(::sign(WordComparison::compare(a, b)), sign);
    // Swapping the words must turn the sign round. Sorting and binary search depend on this, and a
    // shortcut that treats its two sides differently would break it.
    QCOMPARE(::sign(WordComparison::compare(b, a)), -sign);
}

void TestWordList::plainOrderHoldsWhereClaimed_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : {"en_US", "en_GB", "nl_NL", "nl_BE", "de_DE", "de_AT", "de_CH", "fr_FR", "fr_CA", "it_IT",
                             "pt_BR", "pt_PT"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Where plain words are settled from their bytes, the language's collator
// must order every pair of them as their lower-case bytes: letters that
// other languages join or move ("aa", "ch", "cs", "ij", "ll", "y") included.
void TestWordList::plainOrderHoldsWhereClaimed()
{
    QFETCH(QString, locale);
    const QLocale language(locale);
    // A language for which the byte order is not claimed has nothing to prove here. QSKIP ends
    // this row alone; the other languages still run.
    if (!WordComparison::plainWordsInByteOrder(language))
        QSKIP("this language keeps the collator for every pair");
    const QCollator collator = WordComparison::collatorFor(language);
    const QString pieces[] = {u"a"_s, u"A"_s, u"c"_s, u"h"_s, u"i"_s, u"j"_s, u"y"_s, u"Z"_s, u"s"_s, u"0"_s,
                              u"9"_s, u"aa"_s, u"ch"_s, u"cs"_s, u"dz"_s, u"ij"_s, u"ll"_s, u"ny"_s, u"th"_s};
    QRandomGenerator random(13);
    for (int i = 0; i < 5000; ++i) {
        const QString a = randomWord(random, pieces, 0, 4);
        const QString b = randomWord(random, pieces, 0, 4);
        // Lower-casing first removes the case difference, since "Z" (0x5A) would otherwise come
        // before "a" (0x61). The pieces are all ASCII, so the change to Latin-1 loses nothing.
        const int bytes = sign(a.toLower().toLatin1().compare(b.toLower().toLatin1()));
        QVERIFY2(sign(collator.compare(a, b)) == bytes, qPrintable(a + u" / "_s + b));
    }
}

void TestWordList::sortedAddKeepsFirstSpelling()
{
    SortedWordList list;
    QCOMPARE(list.add(u"Utrecht"_s), 0);
    // Goes in ahead of "Utrecht", which moves to index 1; that is the index the next add() must
    // report.
    QCOMPARE(list.add(u"amsterdam"_s), 0);
    QCOMPARE(list.add(u"utrecht"_s), 1); // equal: the existing entry's index
    QCOMPARE(list.add(u"Amsterdam"_s), 0);
    // QCOMPARE does see case, so this also proves that the later spellings replaced nothing.
    QCOMPARE(list.entries(), (QStringList{u"amsterdam"_s, u"Utrecht"_s}));
}

// assign() and addAll() must give what adding the words one by one gives.
void TestWordList::bulkEqualsOneByOne_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("words");
    QTest::addRow("repeats in other cases") << QStringList{}
        << QStringList{u"Utrecht"_s, u"amsterdam"_s, u"utrecht"_s, QString(), u"Amsterdam"_s, QString()};
    // Must come out as assen, Breda, Leiden, Zwolle: "LEIDEN" and "zwolle" give way to the
    // entries, "ASSEN" to the "assen" before it.
    QTest::addRow("merging keeps the entries already there")
        << QStringList{u"Leiden"_s, u"Zwolle"_s}
        << QStringList{u"LEIDEN"_s, u"assen"_s, u"zwolle"_s, u"Breda"_s, u"ASSEN"_s};
    // Must come out as Aa, assen, Breda, Cuijk, Delft, emmen, so new words land at both ends and
    // in the gap.
    QTest::addRow("new words before, between and after the entries")
        << QStringList{u"Breda"_s, u"Delft"_s}
        << QStringList{u"emmen"_s, u"assen"_s, u"Cuijk"_s, u"ASSEN"_s, u"cuijk"_s, u"delft"_s, u"Aa"_s};
    // Input that needs no sorting must still lose its repeats: "aa" and "BREDA" go.
    QTest::addRow("already in order, equal neighbours") << QStringList{}
        << QStringList{u"Aa"_s, u"aa"_s, u"Breda"_s, u"BREDA"_s, u"caf\u00E9"_s, u"Cuijk"_s};
    // "CAFE" equals the existing entry and is dropped. The accented word is a new entry, and its
    // second spelling gives way to the first.
    QTest::addRow("accents are other words") << QStringList{u"cafe"_s}
        << QStringList{u"caf\u00E9"_s, u"CAFE"_s, u"Caf\u00E9"_s};
}

void TestWordList::bulkEqualsOneByOne()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, words);

    SortedWordList oneByOne;
    // The existing words go in first, which is what lets their spelling win over an equal new
    // word.
    for (const QString &w : existing + words)
        oneByOne.add(w);

    SortedWordList merged;
    merged.assign(existing);
    merged.addAll(words);
    QCOMPARE(merged.entries(), oneByOne.entries());

    // The same words in one batch: here the order within the batch alone decides which spelling
    // stays.
    SortedWordList assigned;
    assigned.assign(existing + words);
    QCOMPARE(assigned.entries(), oneByOne.entries());
}

void TestWordList::lookUp()
{
    SortedWordList list;
    for (const QString &w : {u"Amsterdam"_s, u"Breda"_s, u"Den Haag"_s, u"Utrecht"_s, u"Zwolle"_s})
        list.add(w);
    QCOMPARE(list.indexOf(u"UTRECHT"), 3);
    QCOMPARE(list.indexOf(u"amsterdam"), 0);
    QCOMPARE(list.indexOf(u"zwolle"), 4);
    // Would belong between "Breda" and "Den Haag"; a miss gives -1, not the place where the word
    // would go.
    QCOMPARE(list.indexOf(u"Delft"), -1);
    QCOMPARE(list.indexOf(u""), -1);
    QCOMPARE(SortedWordList().indexOf(u"x"), -1);
}

// Sorted lists order by a prefix guess and let the collator settle every
// neighbouring pair and every look-up. Words whose guess misleads (accents,
// punctuation, ß, ligatures, blanks, case) must still end up exactly where the
// collator puts them, and be found or not as the collator says.
void TestWordList::randomWordsAgreeWithTheCollator()
{
    // Holds the same accented letter as one character and as a letter with a combining accent, and
    // ligatures next to their separate letters. The run of eight letters makes words that share a
    // long beginning.
    const QString pieces[] = {u"a"_s, u"B"_s, u"e"_s, u"\u00E9"_s, u"\u00C9"_s, u"e\u0301"_s, u"ij"_s, u"\u0133"_s,
                              u"ss"_s, u"\u00DF"_s, u"-"_s, u"'"_s, u" "_s, u"0"_s, u"z"_s, u"\u00F8"_s, u"\u03B1"_s,
                              u"aaaaaaaa"_s};
    QRandomGenerator random(7);
    // Draws from the one generator by reference, so the words continue a single sequence. At least
    // one piece means no word is empty.
    auto randomWord = [&] { return ::randomWord(random, pieces, 1, 6); };
    QStringList existing;
    QStringList words;
    for (int i = 0; i < 300; ++i)
        existing.append(randomWord());
    for (int i = 0; i < 1500; ++i)
        words.append(randomWord());

    SortedWordList list;
    list.assign(existing);
    list.addAll(words);
    const QStringList entries = list.entries();
    const QStringList all = existing + words;

    // Strictly less, so this rules out equal neighbours as well as wrong order.
    for (qsizetype i = 1; i < entries.size(); ++i)
        QVERIFY2(WordComparison::compare(entries.at(i - 1), entries.at(i)) < 0, qPrintable(entries.at(i)));
    // Each entry is the first of the words that equal it; every word has one.
    for (const QString &e : entries) {
        // Searches in the order the words were given, existing ones first, so the hit is the
        // spelling that should have been kept.
        const auto first = std::find_if(all.begin(), all.end(),
                                        [&](const QString &w) { return WordComparison::compare(w, e) == 0; });
        QCOMPARE(*first, e);
    }
    for (int i = 0; i < 1000; ++i) {
        const QString query = i < all.size() ? all.at(i) : randomWord();
        const qsizetype found = list.indexOf(query);
        // A plain scan from the front gives the expected index without relying on the list's own
        // search.
        const auto equal = std::find_if(entries.begin(), entries.end(),
                                        [&](const QString &e) { return WordComparison::compare(e, query) == 0; });
        QCOMPARE(found, equal == entries.end() ? -1 : equal - entries.begin());
    }
}

void TestWordList::listErrors()
{
    TextLines plain;
    plain.add(u"a"_s);
    // Runs the call and returns the error's text, or "no error" if it went through. Another type
    // of exception is not caught and fails the test.
    auto message = [](auto &&f) {
        try {
            f();
        } catch (const VelkaroError &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    // With one entry, 1 is the first index past the end.
    QCOMPARE(message([&] { plain.at(1); }), u"List index out of bounds (1)"_s);
    QCOMPARE(message([&] { plain.at(-1); }), u"List index out of bounds (-1)"_s);
    QCOMPARE(message([&] { plain.replace(5, u"x"_s); }), u"List index out of bounds (5)"_s);
    QCOMPARE(message([&] { plain.remove(1); }), u"List index out of bounds (1)"_s);

    SortedWordList sorted;
    sorted.add(u"a"_s);
    // Index 0 exists, so the refusal can come only from the list being sorted: replacing in place
    // could break the order.
    QCOMPARE(message([&] { sorted.replace(0, u"b"_s); }), u"Operation not allowed on sorted list"_s);
}

void TestWordList::sortingSwitchedOff()
{
    SortedWordList list;
    list.assign({u"b"_s, u"a"_s, u"c"_s});
    // Switching off leaves the entries as they stand, a, b, c. The replace gives z, b, c, and the
    // add puts "B" last.
    list.setSorted(false);
    list.replace(0, u"z"_s);
    list.add(u"B"_s); // appends, no duplicate test
    QCOMPARE(list.entries(), (QStringList{u"z"_s, u"b"_s, u"c"_s, u"B"_s}));
    list.setSorted(true);
    QCOMPARE(list.count(), 4); // re-sorting removes nothing
    // Compared in lower case because "b" and "B" are equal to the sort, and the test leaves open
    // which comes first.
    QCOMPARE(list.at(0).toLower(), u"b"_s);
    QCOMPARE(list.at(1).toLower(), u"b"_s);
    QCOMPARE(list.at(2), u"c"_s);
    QCOMPARE(list.at(3), u"z"_s);
    QCOMPARE(list.indexOf(u"Z"), 3);
    QVERIFY(list.mayHoldEqualEntries());
    // Sorted while adding, a list holds no two equal entries.
    list.assign({u"b"_s, u"B"_s, u"a"_s});
    QVERIFY(!list.mayHoldEqualEntries());
    list.add(u"A"_s);
    QVERIFY(!list.mayHoldEqualEntries());
    list.setSorted(false);
    // Without sorting, equal entries can no longer be ruled out, although the list still holds
    // just a and b.
    QVERIFY(list.mayHoldEqualEntries());
    list.setSorted(true);
    // Sorting again settles it from the entries themselves: false for a and b here, true for the
    // list above that kept both "b" and "B".
    QVERIFY(!list.mayHoldEqualEntries());
}

// The distinct words narrowed to the list's entries: in the list's order,
// the words that trim to one entry each keeping theirs.
void TestWordList::narrowingKeepsTheListOrder_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("equalEntries");
    QTest::addColumn<QStringList>("words");
    // What select() returns: the kept words, trimmed, in the order of the untrimmed words. A
    // leading blank sorts before the letters.
    QTest::addColumn<QStringList>("shown");

    const QStringList list{u"Zwolle"_s, u"Anna"_s, u"Utrecht"_s};
    // "x" has no entry in the list and drops out.
    QTest::newRow("in order") << list << false << QStringList{u"zwolle"_s, u"x"_s, u"utrecht"_s, u"anna"_s}
                              << QStringList{u"anna"_s, u"utrecht"_s, u"zwolle"_s};
    // " zwolle" comes first among the words, "Zwolle" last in the list.
    QTest::newRow("trimmed out of order") << list << false << QStringList{u"anna"_s, u" zwolle"_s}
                                          << QStringList{u"zwolle"_s, u"anna"_s};
    QTest::newRow("two words, one entry") << list << false << QStringList{u"utrecht"_s, u" utrecht"_s}
                                          << QStringList{u"utrecht"_s, u"utrecht"_s};
    // The words sort as " utrecht", " zwolle", "anna", "utrecht", which gives this order once
    // trimmed.
    QTest::newRow("equal entries in the list") << list << true
                                               << QStringList{u" zwolle"_s, u"utrecht"_s, u" utrecht"_s, u"anna"_s}
                                               << QStringList{u"utrecht"_s, u"zwolle"_s, u"anna"_s, u"utrecht"_s};
}

void TestWordList::narrowingKeepsTheListOrder()
{
    QFETCH(QStringList, list);
    QFETCH(bool, equalEntries);
    QFETCH(QStringList, words);
    QFETCH(QStringList, shown);

    SortedWordList deHoofd;
    deHoofd.assign(list);
    // While sorted, the list would not take "UTRECHT" beside "Utrecht". Adding it unsorted and
    // then sorting keeps both.
    if (equalEntries) {
        deHoofd.setSorted(false);
        deHoofd.add(u"UTRECHT"_s);
        deHoofd.setSorted(true);
    }
    QCOMPARE(deHoofd.mayHoldEqualEntries(), equalEntries);
    WordTally tally;
    tally.add(words.size(), words);
    QCOMPARE(tally.select(deHoofd), shown);
    // Each kept word in its entry's spelling, and the list's order.
    const SortedWordList &kept = tally.unique();
    QCOMPARE(kept.count(), shown.size());
    // Builds what unique() must hold: "zwolle" is looked up and becomes the entry's "Zwolle". An
    // entry reached by two words appears twice.
    QStringList spellings;
    for (const QString &word : shown)
        spellings.append(deHoofd.at(deHoofd.indexOf(word)));
    std::stable_sort(spellings.begin(), spellings.end(),
                     [](const QString &a, const QString &b) { return WordComparison::compare(a, b) < 0; });
    QCOMPARE(kept.entries(), spellings);
    // A second transcript finds the kept words by their entries' text.
    tally.add(1, QStringList{u"anna"_s});
    // If "anna" was kept before, the new one joins it and the number stays; otherwise it adds one,
    // as from 2 to 3 in the row with two words for one entry.
    QCOMPARE(tally.select(deHoofd).size(), shown.contains(u"anna"_s) ? shown.size() : shown.size() + 1);
}

void TestWordList::text()
{
    TextLines list;
    QCOMPARE(list.text(), QString());
    list.add(u"a"_s);
    list.add(QString());
    // Every entry ends in CR LF, the last one too, so the empty entry shows as a bare line break.
    QCOMPARE(list.text(), u"a\r\n\r\n"_s);
}

// Runs on a QCoreApplication, so no display is needed. The moc file included after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWordList)
#include "tst_wordlist.moc"
