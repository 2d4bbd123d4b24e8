// The transcript formats beyond the window's CTM: NIST's own CTM (comments,
// blank lines, five fields) and the running text of STM, SRT and WebVTT.

#include "Session.h"
#include "TestFixture.h"
#include "TextFile.h"
#include "TextTranscript.h"
#include "CtmTranscript.h"

#include <QTest>

#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using Kind = TextTranscript::Kind;

// QTest keeps row values by their meta-type, which lets Kind be a column type for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(TextTranscript::Kind)

namespace {

// A line speller that spells each word alone.
TextTranscript::LineSpeller eachWord(std::function<QString(QStringView)> spell)
{
    // Writes by index, so spellings must arrive with an entry for each word. An empty spelling
    // leaves the word as it is, which the tests below use for words they don't want changed.
    return [spell](qsizetype, const QList<QStringView> &words, QStringList &spellings) {
        for (qsizetype k = 0; k < words.size(); ++k)
            spellings[k] = spell(words.at(k));
    };
}

} // namespace

namespace {

// Feeds a transcript from memory, without a file, by copying the bytes into a shared block of the
// same size.
TextTranscript fromBytes(const QByteArray &bytes, Kind kind)
{
    auto block = std::make_shared<BulkMemory::Block>(size_t(bytes.size()));
    // An empty text skips the copy, because memcpy must not be given a null pointer even for zero
    // bytes.
    if (!bytes.isEmpty())
        std::memcpy(block->data(), bytes.constData(), size_t(bytes.size()));
    return TextTranscript::fromBytes(block, kind);
}

// Copies the words as they stand at the call, so a list taken before a replacement is not touched
// by it.
QStringList wordsOf(const TextTranscript &t)
{
    QStringList words;
    for (qsizetype k = 0; k < t.wordCount(); ++k)
        words.append(t.word(k).toString());
    return words;
}

} // namespace

// The class has no data members: each test builds its own transcript, session and folder, so no
// order between tests matters. The first group of slots is about running text, the second mostly
// about CTM lines; the last test holds both against the same expected records.
class TestTranscriptFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wordsOfTheText_data();
    void wordsOfTheText();
    void unchangedTextKeepsEveryByte_data();
    void unchangedTextKeepsEveryByte();
    void replacingKeepsTheRestOfTheLine();
    void malformedTextIsRefused();
    void textWordsCountLikeTranscriptWords();
    void namesMatchWithinALine();

    void nistLines_data();
    void nistLines();
    void nistRefusesShortLines_data();
    void nistRefusesShortLines();
    void rewrittenLinesAreReported();
    void changesReadAlikeForEveryFormat_data();
    void changesReadAlikeForEveryFormat();
};

void TestTranscriptFormats::wordsOfTheText_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("words");

    QTest::addRow("srt: numbers, timings and tags are not words")
        << Kind::Srt << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>hello</i> <font color=\"red\">world</font>\n")
        << QStringList{u"hello"_s, u"world"_s};
    // "two" comes after a blank line, but no number and timing line follow there, so it still
    // belongs to the cue.
    QTest::addRow("srt: text after a stray blank line inside a cue is text")
        << Kind::Srt << QByteArray("7\n00:00:01,000 --> 00:00:02,000\none\n\ntwo\n") << QStringList{u"one"_s, u"two"_s};
    // The 2 is a cue number because a timing line comes right after it; a number inside the text
    // is a word, as the 3,5 in a later row shows.
    QTest::addRow("srt: the next cue's number without a blank line before it")
        << Kind::Srt << QByteArray("1\n00:00:01,000 --> 00:00:02,000\none\n2\n00:00:03,000 --> 00:00:04,000\ntwo\n")
        << QStringList{u"one"_s, u"two"_s};
    // Braces without a backslash are plain text, so c counts here, while {\an8} in the first row
    // vanishes whole. The lone < opens no tag and does not swallow the b after it.
    QTest::addRow("srt: a lone < or { is text")
        << Kind::Srt << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na < b {c}\n")
        << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // The comma inside 3,5 joins the digits to one word, and the exclamation mark belongs to none.
    QTest::addRow("word boundaries: apostrophes join, hyphens split, numbers count")
        << Kind::Srt << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nit's jean-luc's 3,5 km!\n")
        << QStringList{u"it's"_s, u"jean"_s, u"luc's"_s, u"3,5"_s, u"km"_s};
    // The line right above a timing line is the cue's identifier, and region:r1 after the times is
    // a setting; neither may add to the words.
    QTest::addRow("vtt: header, NOTE, STYLE and REGION blocks and identifiers hold no words")
        << Kind::WebVtt
        << QByteArray("WEBVTT header words\nKind: captions\n\nNOTE note words\nmore note\n\nSTYLE\n::cue { x }\n\n"
                      "REGION\nid:r1\n\ncue-id words\n00:01.000 --> 00:02.000 region:r1\ncue text\n")
        << QStringList{u"cue"_s, u"text"_s};
    // Read as plain text, &amp; would give a word "amp" and &#39; a word "39".
    QTest::addRow("vtt: entities and voice, class and time tags are not words")
        << Kind::WebVtt
        << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\n<v Anna Smith>fish &amp; <00:01.500><c.x>chips</c>&#39;</v>\n")
        << QStringList{u"fish"_s, u"chips"_s};
    QTest::addRow("vtt: a block that is not a cue holds no words")
        << Kind::WebVtt << QByteArray("WEBVTT\n\nstray words\nhere\n\n00:01.000 --> 00:02.000\nyes\n")
        << QStringList{u"yes"_s};
    QTest::addRow("vtt: a cue straight after the header line")
        << Kind::WebVtt << QByteArray("WEBVTT\n00:01.000 --> 00:02.000\nyes\n") << QStringList{u"yes"_s};
    // The text starts after the five leading fields and the <O,F> label, whether blanks or tabs
    // divide them. In braces uh counts, but / and @ are no words.
    QTest::addRow("stm: fields, label, comments and blank lines hold no words")
        << Kind::Stm
        << QByteArray(";; LABEL \"O\" \"Overall\" \"x\"\n\nfile A spk 0.0 1.0 <O,F> { uh / @ } hello\n"
                      "file\tA\tspk\t1.0\t2.0\tworld (again)\n")
        << QStringList{u"uh"_s, u"hello"_s, u"world"_s, u"again"_s};
    // The first line ends after five fields and the second after four, so neither has text. In the
    // third the marker stands where the text would be.
    QTest::addRow("stm: no text, or the segment left out of scoring")
        << Kind::Stm << QByteArray("file A spk 0.0 1.0\nfile A spk 0.0\nfile A spk 1.0 2.0 IGNORE_TIME_SEGMENT_IN_SCORING\n")
        << QStringList{};
}

void TestTranscriptFormats::wordsOfTheText()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, words);
    QCOMPARE(wordsOf(fromBytes(text, kind)), words);
}

void TestTranscriptFormats::unchangedTextKeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("text");
    // The rows below vary this one cue. They change a copy, because replace() works in place.
    const QByteArray cue("1\r\n00:00:01,000 --> 00:00:02,000\r\nutrecht\r\n");
    QTest::addRow("byte-order mark and CR LF") << "\xEF\xBB\xBF" + cue;
    QTest::addRow("LF, no byte-order mark") << QByteArray(cue).replace("\r\n", "\n");
    QTest::addRow("CR alone") << QByteArray(cue).replace("\r\n", "\r");
    // The LF CR after the timing line makes an empty line before the text, and the text is
    // followed by CR LF and a lone LF. A writer that settled on one kind of break would lose this
    // mix.
    QTest::addRow("mixed line breaks, LF CR is two") << QByteArray("1\r00:00:01,000 --> 00:00:02,000\n\rutrecht\r\n\n");
    // Drops the final CR LF, which must not be added back.
    QTest::addRow("no final line break") << cue.chopped(2);
    QTest::addRow("empty") << QByteArray("");
    QTest::addRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF");
    QTest::addRow("a U+FEFF inside stays") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\xEF\xBB\xBFutrecht\n");
}

void TestTranscriptFormats::unchangedTextKeepsEveryByte()
{
    QFETCH(QByteArray, text);
    // The cue rows are SRT, yet they go through the other kinds too: whatever a kind takes for
    // words, the bytes must come back unchanged.
    for (Kind kind : {Kind::Srt, Kind::WebVtt, Kind::Stm}) {
        TextTranscript t = fromBytes(text, kind);
        // Words the list knows in the spelling they have already: counted,
        // but nothing to rewrite.
        t.replaceWords(eachWord([](QStringView word) { return word.toString(); }));
        QCOMPARE(t.bytes(), text);
    }
}

void TestTranscriptFormats::replacingKeepsTheRestOfTheLine()
{
    // Spellings longer and shorter than the words, one of them multi-byte:
    // the words after them must still be found in the right places.
    TextTranscript t = fromBytes("x A spk 0 1 <O> émile, de  utrecht.\r\n;; utrecht\r\n", Kind::Stm);
    QCOMPARE(wordsOf(t), (QStringList{u"émile"_s, u"de"_s, u"utrecht"_s}));
    // "de" gets an empty spelling and stays, along with the two blanks after it and the comma
    // before it.
    const qsizetype replaced = t.replaceWords(eachWord([](QStringView word) {
        if (word == u"émile")
            return u"Émile-Zola"_s;
        if (word == u"utrecht")
            return u"U"_s;
        return QString();
    }));
    // Counts émile and the first utrecht. The second stands in a ;; comment, which holds no words,
    // and keeps its small letter.
    QCOMPARE(replaced, 2);
    QCOMPARE(t.bytes(), QByteArray("x A spk 0 1 <O> Émile-Zola, de  U.\r\n;; utrecht\r\n"));
    // lineAsRead() still gives the line from before the replacement, while line() and bytes() give
    // the new text.
    QCOMPARE(t.lineAsRead(0), QByteArrayView("x A spk 0 1 <O> émile, de  utrecht."));
    // The new spelling stays one word, although a hyphen splits words when a text is first read,
    // as with jean-luc's above.
    QCOMPARE(wordsOf(t), (QStringList{u"Émile-Zola"_s, u"de"_s, u"U"_s}));
    // A second pass works on the text as it now stands.
    t.replaceWords(eachWord([](QStringView word) { return word == u"U" ? u"Utrecht"_s : QString(); }));
    QCOMPARE(t.line(0), QByteArrayView("x A spk 0 1 <O> Émile-Zola, de  Utrecht."));
}

void TestTranscriptFormats::malformedTextIsRefused()
{
    // E9 opens a three-byte sequence that the next letter does not continue. That letter is
    // written \x63 because a plain c would be read as one more hex digit of \xE9.
    QCOMPARE(errorOf([] { fromBytes("1\n00:00:01,000 --> 00:00:02,000\nutr\xE9\x63ht\n", Kind::Srt); }),
             noMappingMessage());
    TempFolder dir;
    const QString missing = dir.path(u"missing.srt"_s);
    // Just the start is compared, so the reason after the file name may be worded in any way.
    QVERIFY(errorOf([&] { TextTranscript::read(missing, Kind::Srt); })
                .startsWith(u"Cannot open file \""_s + missing + u"\". "_s));
}

void TestTranscriptFormats::textWordsCountLikeTranscriptWords()
{
    TempFolder dir;
    Session session;
    session.readWordList(dir.write(u"list.txt"_s, "Utrecht\nAnna\n"));
    TextTranscript first = fromBytes("1\n00:00:01,000 --> 00:00:02,000\nutrecht UTRECHT en anna\n", Kind::Srt);
    session.openText(first);
    // Counts words as they occur: both spellings of utrecht, en and anna.
    QCOMPARE(session.textWords().count(), 4);
    // Case ignored, the first spelling stays.
    QCOMPARE(session.textWords().unique().entries(), (QStringList{u"anna"_s, u"en"_s, u"utrecht"_s}));
    // Returns the words that the list knows, still spelled as the text has them; en is not in the
    // list.
    QCOMPARE(session.selectUniqueTextWords(), (QStringList{u"anna"_s, u"utrecht"_s}));
    // After the selection unique() has changed: en is gone and the others carry the list's
    // spelling.
    QCOMPARE(session.textWords().unique().entries(), (QStringList{u"Anna"_s, u"Utrecht"_s}));
    // Two times utrecht and one anna; en stays as it is.
    QCOMPARE(session.replaceTextWords(first), 3);
    // Lines count from 0 and include the number and the timing line, so 2 is the text.
    QCOMPARE(first.line(2), QByteArrayView("Utrecht Utrecht en Anna"));

    // A second transcript adds up, as the window's counts do.
    TextTranscript second = fromBytes("1\n00:00:01,000 --> 00:00:02,000\nde utrecht\n", Kind::Srt);
    session.openText(second);
    // Four words from the first transcript and two from the second.
    QCOMPARE(session.textWords().count(), 6);
    // Anna and Utrecht were left by the selection and de is new. The second utrecht matches
    // Utrecht, and en does not come back.
    QCOMPARE(session.textWords().unique().count(), 3);
}

void TestTranscriptFormats::nistLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("words");
    QTest::addColumn<QByteArray>("processed");

    // The en line has no match and the blank line holds blanks and a tab; both come out byte for
    // byte.
    QTest::addRow("comments and blank lines are kept and hold no word")
        << QByteArray(";; a comment\n\n   \t\nf A 0.5 0.2 utrecht\n;;\nf A 0.7 0.2 en 0.8\n") << qsizetype(2)
        << QByteArray(";; a comment\n\n   \t\nf A 0.5 0.2 Utrecht\n;;\nf A 0.7 0.2 en 0.8\n");
    // A tab in the comment must not become the separator. The first word line has none, so its
    // fields are joined with one blank, which also shortens the double blank.
    QTest::addRow("the separator comes from the first word line, not a comment")
        << QByteArray(";;\ttabbed comment\nf A 0.5  0.2 utrecht\n") << qsizetype(1)
        << QByteArray(";;\ttabbed comment\nf A 0.5 0.2 Utrecht\n");
    // One tab in the first word line is enough: the rewritten line has tabs between all its
    // fields, where most had blanks.
    QTest::addRow("a tab in the first word line")
        << QByteArray(";; x\nf\tA 0.5 0.2 utrecht 0.9 lex spk\n") << qsizetype(1)
        << QByteArray(";; x\nf\tA\t0.5\t0.2\tUtrecht\t0.9\tlex\tspk\n");
    // The quotes around the word are not written back.
    QTest::addRow("a quoted five-field word") << QByteArray("f A 0.5 0.2 \"utrecht\"\n") << qsizetype(1)
                                              << QByteArray("f A 0.5 0.2 Utrecht\n");
    QTest::addRow("only comments") << QByteArray(";; x\n;; y\n") << qsizetype(0) << QByteArray(";; x\n;; y\n");
}

void TestTranscriptFormats::nistLines()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, words);
    QFETCH(QByteArray, processed);
    TempFolder dir;
    Session session;
    session.readWordList(dir.write(u"list.txt"_s, "Utrecht\n"));
    session.openTranscript(CtmTranscript::read(dir.write(u"t.ctm"_s, text), CtmTranscript::Rules::Nist));
    QCOMPARE(session.deWoordenCount(), words);
    session.selectUniqueWords();
    const Changes done = session.replaceWords();
    // Looked at before saving, since replaceWords() hands a failure back in its result and the
    // file comparison would not explain it.
    QVERIFY(!done.failure);
    const QString out = dir.path(u"out.ctm"_s);
    // This format writes no byte-order mark and ends lines with LF, so the rows can spell out the
    // expected bytes directly.
    session.saveTranscript(out, TextFile::Format{false, false});
    QCOMPARE(TempFolder::read(out), processed);
}

void TestTranscriptFormats::nistRefusesShortLines_data()
{
    QTest::addColumn<QByteArray>("text");
    // Kept as an int and cast back to Rules in the test, so this enum needs no meta-type of its
    // own.
    QTest::addColumn<int>("rules");
    QTest::addColumn<QString>("message");
    const int velkaro = int(CtmTranscript::Rules::Velkaro);
    const int nist = int(CtmTranscript::Rules::Nist);
    // Four fields have the indexes 0 to 3, and the word is looked for at 4.
    QTest::addRow("nist: four fields") << QByteArray(";;\nf A 0.5 0.2\n") << nist << u"List index out of bounds (4)"_s;
    QTest::addRow("nist: one field") << QByteArray("f\n") << nist << u"List index out of bounds (2)"_s;
    // Only a line that starts with ;; is a comment. The blank before it makes this a word line,
    // and one that is too short.
    QTest::addRow("nist: a comment after a blank") << QByteArray(" ;; x\n") << nist << u"List index out of bounds (2)"_s;
    // The length is given so that the NUL and the LF both reach the file. The line is then taken
    // for a word line, not skipped as a blank one.
    QTest::addRow("nist: a NUL is not blank") << QByteArray("\0\n", 2) << nist << u"List index out of bounds (2)"_s;
    // A file without any line is refused at index 0, whereas a file of comments alone is accepted
    // in nistLines().
    QTest::addRow("nist: an empty file") << QByteArray() << nist << u"List index out of bounds (0)"_s;
    QTest::addRow("window rules: a comment") << QByteArray(";;\nf A 0.5 0.2 w 1\n") << velkaro
                                             << u"List index out of bounds (2)"_s;
    // These rules ask for a sixth field, at index 5; the same line passes under the NIST rules.
    QTest::addRow("window rules: five fields") << QByteArray("f A 0.5 0.2 w\n") << velkaro
                                               << u"List index out of bounds (5)"_s;
}

void TestTranscriptFormats::nistRefusesShortLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, rules);
    QFETCH(QString, message);
    TempFolder dir;
    const QString file = dir.write(u"t.ctm"_s, text);
    Session session;
    // Reading and opening share the lambda, so the message counts whichever of the two throws.
    QCOMPARE(errorOf([&] { session.openTranscript(CtmTranscript::read(file, CtmTranscript::Rules(rules))); }), message);
}

void TestTranscriptFormats::rewrittenLinesAreReported()
{
    TempFolder dir;
    Session session;
    session.readWordList(dir.write(u"list.txt"_s, "Utrecht\n"));
    // One line for each case: a word to respell, a word the list does not have, and a word already
    // right in a line with a double blank.
    session.openTranscript(dir.write(u"t.ctm"_s, "f 1 0 1 utrecht 1\nf 1 0 1 en 1\nf  1 0 1 Utrecht 1\n"));
    session.selectUniqueWords();
    const Changes done = session.replaceWords();
    // A reference into done, which therefore has to outlive the checks below.
    const std::vector<Change> &rewritten = done.records();
    QCOMPARE(rewritten.size(), size_t(2));
    QCOMPARE(rewritten[0].line, 0);
    QCOMPARE(rewritten[0].lineBefore, QByteArrayView("f 1 0 1 utrecht 1"));
    // Rewritten for its blanks only.
    QCOMPARE(rewritten[1].line, 2);
    QCOMPARE(rewritten[1].lineBefore, QByteArrayView("f  1 0 1 Utrecht 1"));
    QCOMPARE(session.deCTM().lines().utf8At(2), QByteArrayView("f 1 0 1 Utrecht 1"));
}

// A name of the list matches a run of words within one line of text; the
// same words across a line break are two lines' words.
void TestTranscriptFormats::namesMatchWithinALine()
{
    TempFolder dir;
    Session session;
    // The names overlap on purpose. "new york city" fits both New York and New York City, and the
    // longer one has to win; York alone is left for where no longer name fits.
    session.readWordList(dir.write(u"list.txt"_s, "New York\nNew York City\nYork\n"));
    TextTranscript t = fromBytes("1\n00:00:01,000 --> 00:00:02,000\nin new york city, new\nyork and <i>new york</i>\n",
                                 Kind::Srt);
    session.openText(t);
    session.selectUniqueTextWords();
    // new york city (3), then "new" ends a line: only york (1), then new york (2).
    QCOMPARE(session.replaceTextWords(t), 6);
    // The comma, the break between "new" and "york" and the <i> tags stay where they were; the
    // "new" that ends its line keeps its small letter.
    QCOMPARE(t.bytes(), QByteArray("1\n00:00:01,000 --> 00:00:02,000\nin New York City, new\nYork and <i>New York</i>\n"));
}

// The review, --report and --diff read one record of a change, whatever
// held the words: the same words give the same records, each line's text
// before kept for putting it back or showing it.
void TestTranscriptFormats::changesReadAlikeForEveryFormat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind"); // -1: a CTM
    // The line of each changed word, in order, so a line with several changes appears several
    // times.
    QTest::addColumn<QList<qsizetype>>("lines");
    QTest::addColumn<QByteArray>("lineBefore"); // of the first change
    QTest::addRow("CTM, a line a word")
        << QByteArray("f 1 0 1 in 1\nf 1 1 1 new 1\nf 1 2 1 york 1\nf 1 3 1 utrecht 1\nf 1 4 1 UTRECHT 1\n") << -1
        << QList<qsizetype>{1, 2, 3, 4} << QByteArray("f 1 1 1 new 1");
    QTest::addRow("SRT, one line")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nin new york utrecht UTRECHT\n") << int(Kind::Srt)
        << QList<qsizetype>{2, 2, 2, 2} << QByteArray("in new york utrecht UTRECHT");
    QTest::addRow("STM, one segment")
        << QByteArray("f A spk 0.0 1.0 in new york utrecht UTRECHT\n") << int(Kind::Stm)
        << QList<qsizetype>{0, 0, 0, 0} << QByteArray("f A spk 0.0 1.0 in new york utrecht UTRECHT");
}

void TestTranscriptFormats::changesReadAlikeForEveryFormat()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QList<qsizetype>, lines);
    QFETCH(QByteArray, lineBefore);
    TempFolder dir;
    Session session;
    session.readWordList(dir.write(u"list.txt"_s, "Utrecht\nNew York\n"));
    Changes changes;
    // Declared outside the branch so that the transcript is still alive when its changes are read
    // further down.
    std::optional<TextTranscript> held;
    if (kind < 0) {
        session.openTranscript(dir.write(u"t.ctm"_s, text));
        session.selectUniqueWords();
        changes = session.replaceWords();
    } else {
        held = fromBytes(text, Kind(kind));
        session.openText(*held);
        session.selectUniqueTextWords();
        // Text transcripts fill the caller's Changes through the pointer, while the CTM branch
        // above gets them as the return value. From here on both are read the same way.
        session.replaceTextWords(*held, &changes);
    }
    // Holds what must be equal for the formats, with copies of the bytes. The line number is left
    // out because it depends on the format, and is collected in seenLines instead.
    struct Seen
    {
        QByteArray before, after;
        Change::Why why;
        QString entry;
        bool startsMatch;
        bool operator==(const Seen &) const = default;
    };
    std::vector<Seen> seen;
    QList<qsizetype> seenLines;
    for (const Change &change : changes.records()) {
        seen.push_back(Seen{changes.before(change).toByteArray(), changes.after(change).toByteArray(), change.why,
                            changes.entryText(change), change.startsMatch});
        seenLines.append(change.line);
    }
    // A name gives one record per word: both carry the entry New York, but startsMatch is true for
    // "new" alone. A single word starts its own match. "in" gives no record.
    const std::vector<Seen> expected{{"new", "New", Change::Why::Name, u"New York"_s, true},
                                     {"york", "York", Change::Why::Name, u"New York"_s, false},
                                     {"utrecht", "Utrecht", Change::Why::Word, u"Utrecht"_s, true},
                                     {"UTRECHT", "Utrecht", Change::Why::Word, u"Utrecht"_s, true}};
    QVERIFY(seen == expected);
    QCOMPARE(seenLines, lines);
    // front() needs at least one record, which the comparison with the four expected ones has
    // already settled.
    QCOMPARE(changes.records().front().lineBefore, QByteArrayView(lineBefore));
    QCOMPARE(changes.byTheList(), 4);
    // Counts entries of the list, not words: New York and Utrecht account for the four changes.
    QCOMPARE(changes.entryCount(), 2);
}

QTEST_GUILESS_MAIN(TestTranscriptFormats)
#include "tst_transcriptformats.moc"
