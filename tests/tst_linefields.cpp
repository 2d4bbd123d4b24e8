/*
 * Tests the splitting of CTM lines into fields, and the shortcuts built beside it. Fixed tables
 * pin what split() must give. The byte-level scan() is then held to split(), and CtmLine::splice()
 * and rewrite() are held to CtmLine::rebuild(), so the fuller path serves as the reference for the
 * shorter one. A shortcut may decline a line, but when it answers it must agree. The tables also
 * say which lines a shortcut must take, and seeded random lines widen the comparison.
 */
#include "CtmLine.h"
#include "LineFields.h"
#include "SpellingTable.h"
#include "VelkaroError.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without the ending. A pair must therefore be renamed together, and
// the column names must match the QFETCH names.
class TestLineFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data();
    void split();
    void missingField_data();
    void missingField();
    void joinedReadsBack_data();
    void joinedReadsBack();
    void trim_data();
    void trim();
    void byteFastPathsAgreeWithSplit_data();
    void byteFastPathsAgreeWithSplit();
    void byteFastPathsAgreeOnRandomLines();
    void markAtStartAsQtDecodesIt();
    void manyFieldsHandedOver();
    void lastBytesAsMemcpyGivesThem();
    void spliceWritesWhatRebuildWrites_data();
    void spliceWritesWhatRebuildWrites();
    void spliceWritesWhatRebuildWritesOnRandomLines();
};

void TestLineFields::split_data()
{
    // The fields column holds the values after quotes are taken off, so a row states both where
    // the line is cut and how a quoted field is read.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::addRow("single spaces") << u"a b c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::addRow("runs of tabs and spaces, blanks at both ends")
        << u" \t a \t\t b  c \t"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::addRow("other control characters separate") << u"a\u0001b\u001Fc"_s
                                                       << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::addRow("empty line") << QString() << QStringList{};
    QTest::addRow("blank line") << u" \t "_s << QStringList{};
    QTest::addRow("quoted field keeps its blanks") << u"x \"new york\" y"_s
                                                   << QStringList{u"x"_s, u"new york"_s, u"y"_s};
    // After the opening quote, each pair of quotes stands for one quote. Of the three quotes after
    // hi, the first two give a quote and the third closes the field, leaving: say "hi".
    QTest::addRow("doubled quote inside") << u"\"say \"\"hi\"\"\" z"_s
                                          << QStringList{u"say \"hi\""_s, u"z"_s};
    // An empty quoted field counts, so this line has three fields. Dropping it would move b from
    // index 2 to index 1.
    QTest::addRow("empty quoted field") << u"a \"\" b"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::addRow("unclosed quote takes the rest") << u"a \"b c  d"_s << QStringList{u"a"_s, u"b c  d"_s};
    // The closing quote ends the field even with no blank after it, so ab and cd come out as two
    // fields.
    QTest::addRow("text after the closing quote starts a field")
        << u"\"ab\"cd ef"_s << QStringList{u"ab"_s, u"cd"_s, u"ef"_s};
    QTest::addRow("quote inside a field is ordinary") << u"ab\"cd ef"_s << QStringList{u"ab\"cd"_s, u"ef"_s};
    // The literal's length covers the NUL and the text after it, so split() does receive "c d" and
    // has to stop by itself.
    QTest::addRow("NUL ends the line") << QStringLiteral("a b\u0000c d") << QStringList{u"a"_s, u"b"_s};
    // The open quote does not carry the field past the NUL: b is kept as the last field, and the
    // rest, closing quote included, is ignored.
    QTest::addRow("NUL inside quotes ends the line too")
        << QStringLiteral("a \"b\u0000c\" d") << QStringList{u"a"_s, u"b"_s};
    // In the text a combining mark belongs to the character before it, here the blank. Both go as
    // one separator and the field is b, without its mark. This is why a mark at the start of a
    // field needs care in the byte-level tests and in quoting.
    QTest::addRow("mark after blanks is dropped with them")
        << u"a \u0301b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::addRow("mark inside a word stays") << u"e\u0301t\u00E9"_s << QStringList{u"e\u0301t\u00E9"_s};
    // The character takes two UTF-16 units, which must stay together and must not be mistaken for
    // a separator.
    QTest::addRow("surrogate pair in a word") << u"a \U0001F600x b"_s
                                              << QStringList{u"a"_s, u"\U0001F600x"_s, u"b"_s};
}

void TestLineFields::split()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    LineFields split;
    split.split(line);
    QStringList actual;
    for (qsizetype i = 0; i < split.count(); ++i)
        actual.append(split.at(i).toString());
    // Comparing whole lists also catches a field too many or too few, which a field-by-field loop
    // up to the actual count would miss.
    QCOMPARE(actual, fields);
}

void TestLineFields::missingField_data()
{
    // In these rows the number in the message follows the count of fields but does not go below 2:
    // no field and one field both give 2, three give 3 and five give 5.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    QTest::addRow("empty line") << QString() << u"List index out of bounds (2)"_s;
    QTest::addRow("one field") << u"a"_s << u"List index out of bounds (2)"_s;
    QTest::addRow("three fields") << u"a b c"_s << u"List index out of bounds (3)"_s;
    QTest::addRow("five fields") << u"a b c d e"_s << u"List index out of bounds (5)"_s;
}

void TestLineFields::missingField()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    LineFields split;
    split.split(line);
    try {
        split.requireSixFields();
        // Reached only if requireSixFields() returns without raising. QFAIL then records the
        // failure and leaves the function.
        QFAIL("a short line was accepted");
    } catch (const VelkaroError &e) {
        QCOMPARE(e.message(), message);
    }
}

// A rebuilt line must split into the same fields again, whatever they hold.
void TestLineFields::joinedReadsBack_data()
{
    // The replacement goes in at index 4, the fifth field. The expected column is the exact text
    // written, so it also fixes which fields get quotes.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::addRow("plain fields, runs of blanks become one")
        << u"  f 1   0.5\t0.2 utrecht 0.9 extra "_s << u"Utrecht"_s << u"f 1 0.5 0.2 Utrecht 0.9 extra"_s;
    QTest::addRow("quoted word with a blank stays quoted")
        << u"f 1 0.5 0.2 \"new york\" 0.9"_s << u"New York"_s << u"f 1 0.5 0.2 \"New York\" 0.9"_s;
    // The first field reads as: a "b". Writing it back takes outer quotes for its blank and a
    // doubled quote for each quote inside.
    QTest::addRow("other quoted field with quotes inside")
        << u"\"a \"\"b\"\"\" 1 0.5 0.2 x 0.9"_s << u"X"_s << u"\"a \"\"b\"\"\" 1 0.5 0.2 X 0.9"_s;
    // The last field reads as "q" with its quotes. It has no blank, yet it must be quoted, because
    // a quote at the start of a field would otherwise be read as an opening one.
    QTest::addRow("field starting with a quote")
        << u"f 1 0.5 0.2 x \"\"\"q\"\"\""_s << u"X"_s << u"f 1 0.5 0.2 X \"\"\"q\"\"\""_s;
    // The empty field has to be written as two quotes. Left out, 0.5 would move to index 1 and
    // each later field one place down as well.
    QTest::addRow("empty field") << u"f \"\" 0.5 0.2 x 0.9"_s << u"X"_s << u"f \"\" 0.5 0.2 X 0.9"_s;
    // Without quotes, the mark would join the separator before it and be dropped on the next
    // split, leaving only a.
    QTest::addRow("field starting with a mark")
        << u"f 1 0.5 0.2 x \"\u0301a\""_s << u"X"_s << u"f 1 0.5 0.2 X \"\u0301a\""_s;
}

void TestLineFields::joinedReadsBack()
{
    QFETCH(QString, line);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    LineFields fields;
    fields.split(line);
    QStringList before;
    // Holds the fields the rebuilt line should give back, with index 4 already replaced, for the
    // comparison at the end.
    for (qsizetype i = 0; i < fields.count(); ++i)
        before.append(i == 4 ? replacement : fields.at(i).toString());

    std::vector<QByteArray> utf8;
    fields.toUtf8(&utf8);
    std::string joined;
    // The replacement is passed unquoted, so join() has to decide on its quotes. For New York the
    // line is written with quotes and splits into six fields again; without them it would split
    // into seven.
    LineFields::join(joined, utf8, qsizetype(utf8.size()), ' ', 4, replacement.toUtf8());
    const QString rebuilt = QString::fromStdString(joined);
    QCOMPARE(rebuilt, expected);

    LineFields again;
    again.split(rebuilt);
    QStringList after;
    for (qsizetype i = 0; i < again.count(); ++i)
        after.append(again.at(i).toString());
    QCOMPARE(after, before);
}

void TestLineFields::trim_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // A NUL is trimmed here like the other control characters, whereas split() takes it as the end
    // of the line.
    QTest::addRow("blanks and controls") << QStringLiteral("\u0000 \t Leiden \r\n") << u"Leiden"_s;
    // A null QString equals an empty one, so this row does not tell which of the two trimBlanks()
    // returns.
    QTest::addRow("only blanks") << u" \t "_s << QString();
    QTest::addRow("inner blanks stay") << u" a  b "_s << u"a  b"_s;
    // The no-break space lies outside the blanks that are trimmed, so it stays at both ends.
    QTest::addRow("no-break space is not a blank") << u"\u00A0x\u00A0"_s << u"\u00A0x\u00A0"_s;
}

void TestLineFields::trim()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(trimBlanks(input), expected);
}

namespace {

// What the byte-level fast paths say about a UTF-8 line must be what split()
// says about its text, whenever they say anything.
void checkFastPaths(const QByteArray &utf8)
{
    // The fields of full are views into this string, so it has to stay alive and unchanged until
    // the last comparison.
    const QString text = QString::fromUtf8(utf8);
    LineFields full;
    full.split(text);

    LineFields::Scanned word;
    // A false return is passed over here, since declining is allowed. A true return may still come
    // with fewer than wordFields fields, when the line is short, hence the smaller of the two
    // counts below.
    if (LineFields::scan<LineFields::wordFields>(utf8, &word)) {
        QVERIFY2(word.count() == std::min<qsizetype>(full.count(), LineFields::wordFields),
                 utf8.toPercentEncoding().constData());
        // Field by field and walked in turn alike.
        LineFields::Scanned::InTurn inTurn = word.inTurn();
        for (int i = 0; i < word.count(); ++i) {
            QCOMPARE(QString::fromUtf8(word[i]), full.at(i).toString());
            QCOMPARE(QString::fromUtf8(inTurn.next()), full.at(i).toString());
        }
    }
    LineFields::Scanned fields;
    if (LineFields::scan(utf8, &fields)) {
        // The scan of the whole line must give the full count. One that stopped partway would have
        // to return false to pass.
        QCOMPARE(fields.count(), full.count());
        LineFields::Scanned::InTurn inTurn = fields.inTurn();
        for (int i = 0; i < fields.count(); ++i) {
            QCOMPARE(QString::fromUtf8(fields[i]), full.at(i).toString());
            QCOMPARE(QString::fromUtf8(inTurn.next()), full.at(i).toString());
        }
    }
}

} // namespace

// A literal's bytes, the NULs inside it included.
template<size_t N>
QByteArray withNul(const char (&literal)[N])
{
    // N counts the terminating NUL, which is left off: "a\0b" has N = 4 and gives 3 bytes. Without
    // an explicit length, QByteArray would stop at the first NUL.
    return QByteArray(literal, N - 1);
}

void TestLineFields::byteFastPathsAgreeWithSplit_data()
{
    QTest::addColumn<QByteArray>("line");
    // Says whether the scan must reach wordFields fields. Without it, a scan that declined every
    // line would pass, because checkFastPaths() skips what is declined.
    QTest::addColumn<bool>("fast");

    QTest::addRow("plain CTM line") << QByteArray("nos 1 0.10 0.30 utrecht 0.99") << true;
    QTest::addRow("runs of blanks, tabs and ends") << QByteArray(" \tnos\t1  0.10 \x01 0.30\tutrecht   0.99 \t") << true;
    QTest::addRow("five fields") << QByteArray("nos 1 0.10 0.30 utrecht") << false;
    // The field's value differs from its bytes in the line, since the quotes must come off, so a
    // scan that hands out stretches of the line has to decline.
    QTest::addRow("quoted word") << QByteArray("nos 1 0.10 0.30 \"new york\" 0.99") << false;
    QTest::addRow("quote inside the word") << QByteArray("nos 1 0.10 0.30 zo\"n 0.99") << true;
    QTest::addRow("quote starting field 6") << QByteArray("nos 1 0.10 0.30 x \"y z\"") << false;
    // The quote opens beyond the fields this scan covers, so it must not hold the scan back. A
    // scan of the whole line does meet it.
    QTest::addRow("quote starting field 7") << QByteArray("nos 1 0.10 0.30 x 0.9 \"y z") << true;
    QTest::addRow("accent in the word") << QByteArray("nos 1 0.10 0.30 caf\xC3\xA9 0.99") << true;
    // The bytes C3 A9 start a field and are not ASCII, but they form a letter. The scan has to
    // tell them from a combining mark such as CC 81 rather than decline both.
    QTest::addRow("accent starting the word") << QByteArray("nos 1 0.10 0.30 \xC3\xA9t\xC3\xA9 0.99") << true;
    QTest::addRow("letter of four bytes starting the word")
        << QByteArray("nos 1 0.10 0.30 \xF0\x9D\x90\x80x 0.99") << true;
    QTest::addRow("no-break space starting the word") << QByteArray("nos 1 0.10 0.30 \xC2\xA0x 0.99") << true;
    QTest::addRow("accent after field 6 starts") << QByteArray("nos 1 0.10 0.30 x 0.9\xC3\xA9") << true;
    // split() drops the mark together with the blank and gives x, while the bytes of the field
    // would still hold the mark, so the two could not agree.
    QTest::addRow("combining mark after a blank")
        << QByteArray("nos 1 0.10 0.30 \xCC\x81x 0.99") << false;
    QTest::addRow("combining mark starting field 7")
        << QByteArray("nos 1 0.10 0.30 x 0.99 \xCC\x81x") << true;
    // E2 83 97 is U+20D7, a combining mark that takes three bytes, so looking only at two-byte
    // sequences would not be enough.
    QTest::addRow("combining mark of three bytes starting the word")
        << QByteArray("nos 1 0.10 0.30 \xE2\x83\x97x 0.99") << false;
    // The text ends at the NUL after three fields. Counting on past it would give six and wrongly
    // report a word.
    QTest::addRow("NUL before the word") << withNul("nos 1 0.10\0 0.30 x 0.99") << false;
    QTest::addRow("NUL in field 7") << withNul("nos 1 0.10 0.30 x 0.99 a\0b") << true;
    // The first ten bytes and 54 more make exactly 64, with the last field running up to the final
    // byte.
    QTest::addRow("64 bytes") << QByteArray("a b c d e " + QByteArray(54, 'f')) << true;
    QTest::addRow("65 bytes, word past 60") << QByteArray(QByteArray(50, 'a') + " b c d eeeeeeeeee f") << true;
    // There are 18 fields. The word scan needs only the first ones, while the whole-line scan must
    // either report all 18 or decline.
    QTest::addRow("sixteen fields and more") << QByteArray("a b c d e f g h i j k l m n o p q r") << true;
}

void TestLineFields::byteFastPathsAgreeWithSplit()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, fast);
    LineFields::Scanned word;
    // Both parts are needed, since scan() can return true for a line that ends before wordFields
    // fields.
    const bool wordFound =
        LineFields::scan<LineFields::wordFields>(line, &word) && word.count() == LineFields::wordFields;
    QCOMPARE(wordFound, fast);
    checkFastPaths(line);
}

void TestLineFields::byteFastPathsAgreeOnRandomLines()
{
    // Short lines of the characters that matter, around the 64-byte mark.
    const QByteArray pieces[] = {"a", "bc", " ", "  ", "\t", "\"", "\x01", QByteArray(1, '\0'), "\xC3\xA9",
                                 "\xCC\x81", "0.5", "woord", "\xF0\x9D\x90\x80", "\xE2\x83\x97"};
    // A fixed seed gives the same lines in each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 20000; ++round) {
        QByteArray line;
        // The target is 0 to 89 bytes, and the longest piece has 5, so a line has at most 93
        // bytes. Zero gives the empty line.
        const int length = random.bounded(90);
        while (line.size() < length)
            line += pieces[random.bounded(int(std::size(pieces)))];
        checkFastPaths(line);
        // A failed check inside checkFastPaths() returns only from that function, so the loop has
        // to ask for itself, or it would go on through the remaining rounds.
        if (QTest::currentTestFailed()) {
            qWarning("line: %s", line.toPercentEncoding().constData());
            return;
        }
    }
}

void TestLineFields::manyFieldsHandedOver()
{
    // Lines of more fields than a split keeps in place, the fields of one
    // handed over those of another, as opening a transcript after another
    // hands over its line reader: the new line's fields, and nothing of
    // the old left behind (the sanitizer build checks for leaks).
    // (The fields are views into the lines, which stay.)
    const QString lines[] = {u"a b c d e f g h i j k l m n"_s, u"1 2 3 4 5 6 7 8 9 10 11 12 13 14 \"15 16\""_s,
                             u"x y"_s};
    LineFields first;
    first.split(lines[0]);
    LineFields second;
    second.split(lines[1]);
    // Fourteen fields are replaced by fifteen. The last one, at index 14, is the quoted one, so an
    // unquoted value is seen to survive the move too.
    first = std::move(second);
    QCOMPARE(first.count(), 15);
    QCOMPARE(first.at(14), u"15 16");
    LineFields third;
    third.split(lines[2]);
    // Now two fields replace fifteen. The count must drop to 2 and not keep the larger one.
    first = std::move(third);
    QCOMPARE(first.count(), 2);
    QCOMPARE(first.at(1), u"y");
}

void TestLineFields::lastBytesAsMemcpyGivesThem()
{
    // Every length a word's tail may have, any byte values (high ones too),
    // at the very end of a buffer, so that a read past the n bytes would be
    // past the buffer as well (and caught by the sanitizers).
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        for (qsizetype n = 1; n <= 7; ++n) {
            const std::unique_ptr<char[]> exact(new char[size_t(n)]);
            // High bytes matter where char is signed: 0xE9 widened without care becomes
            // 0xFFFFFFFFFFFFFFE9 and would overwrite the bytes above it.
            for (qsizetype i = 0; i < n; ++i)
                exact[size_t(i)] = char(random.bounded(256));
            // Starting from zero makes the bytes beyond n zero. The result follows the machine's
            // byte order: on a little-endian one, the bytes 41 42 with n = 2 give 0x4241.
            quint64 expected = 0;
            std::memcpy(&expected, exact.get(), size_t(n));
            QCOMPARE(SpellingTable::lastBytes(exact.get(), n), expected);
        }
    }
}

// Whether a field starts with a non-spacing mark decides its quoting and
// whether a line can be spliced; it must be what decoding the bytes with Qt
// says, for every character and for bytes that are no UTF-8.
void TestLineFields::markAtStartAsQtDecodesIt()
{
    auto byQt = [](const QByteArray &utf8) {
        // Four bytes are enough for the longest UTF-8 character, and first() must not be asked for
        // more than there are, hence the minimum.
        const QString text = QString::fromUtf8(utf8.first(std::min<qsizetype>(utf8.size(), 4)));
        // front() is one UTF-16 unit. A character above U+FFFF starts with a surrogate, whose
        // category is not a mark, so it answers false whatever the character itself is.
        return !text.isEmpty() && text.front().category() == QChar::Mark_NonSpacing;
    };
    int marks = 0;
    // Tries each value up to U+FFFF and then samples in steps of 63. Being one less than 64, the
    // step changes the low six bits each time, so the last UTF-8 byte runs through its different
    // values.
    for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 0x3F) {
        // Surrogates are not characters on their own and have no valid UTF-8 form. Their encoded
        // bytes are tried in the malformed list below instead.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8() + "x";
        marks += byQt(utf8);
        QVERIFY2(LineFields::startsWithMark(utf8) == byQt(utf8), QByteArray::number(uint(c), 16).constData());
    }
    // Two sides that both answered false each time would agree as well. This shows that the loop
    // did meet marks.
    QVERIFY(marks > 1000);
    // Sequences cut short, overlong, encoded surrogates, stray continuations.
    for (const QByteArray &bad : {QByteArray("\xCC"), QByteArray("\xCCx"), QByteArray("\xE0\x8C\x81"),
                                  QByteArray("\xC0\x81"), QByteArray("\xED\xA0\x80"), QByteArray("\x81\xCC\x81"),
                                  QByteArray("\xE2\x83"), QByteArray("\xF0\x9D\x85\xA5"), QByteArray("\xFF")})
        QVERIFY2(LineFields::startsWithMark(bad) == byQt(bad), bad.toPercentEncoding().constData());
}

namespace {

// What CtmLine::rebuild writes, or an empty optional where it raises.
std::optional<std::string> rebuilt(CtmLine &ctm, const QByteArray &line, char separator, const QByteArray &word)
{
    std::string out;
    try {
        // If rebuild() raises after writing part of the line, that part is discarded with out, and
        // the caller sees only the empty optional.
        ctm.rebuild(line, separator, word, out);
    } catch (const VelkaroError &) {
        return std::nullopt;
    }
    return out;
}

// A spliced line must be byte for byte the rebuilt one, and splice-or-rebuild
// (rewrite) must always be. Returns whether the line was spliced.
bool checkSplice(CtmLine &ctm, const QByteArray &line, char separator, const QByteArray &word)
{
    const std::optional<std::string> expected = rebuilt(ctm, line, separator, word);
    CtmLine::Spliced parts;
    const bool spliced = ctm.splice(line, separator, word, &parts);
    const QByteArray where = "line " + line.toPercentEncoding() + ", word " + word.toPercentEncoding();
    if (spliced) {
        // The Qt Test macros leave with a plain return, which does not compile in a function
        // returning bool. The lambda gives them a void function to leave; the failure is recorded
        // and checkSplice() goes on.
        [&] {
            // Must come first: a splice where rebuild() raises is a failure, and leaving here
            // keeps the empty optional from being dereferenced below.
            QVERIFY2(expected, where.constData());
            // For "f 1 0.10 0.30 utrecht 0.99" the head is the 14 bytes up to the word, separator
            // included, and the tail is " 0.99".
            QCOMPARE(parts.head.toByteArray() + word + parts.tail.toByteArray(), QByteArray::fromStdString(*expected));
        }();
    }
    // The same line with bytes after it that may be read, as the stream's
    // buffer has: what follows the line must not count.
    for (const char after : {'x', separator}) {
        const QByteArray padded = line + QByteArray(64, after);
        CtmLine::Spliced inBuffer;
        // The view ends where the line ends, and the last argument permits reading beyond it. If
        // the padding counted, an x would lengthen the last field and a separator would look like
        // a trailing blank.
        const bool again = ctm.splice(QByteArrayView(padded.constData(), line.size()), separator, word, &inBuffer, true);
        [&] {
            QVERIFY2(again == spliced, where.constData());
            if (spliced) {
                QCOMPARE(inBuffer.head.size(), parts.head.size());
                QCOMPARE(inBuffer.tail.size(), parts.tail.size());
            }
        }();
    }
    // Starts with an empty string, so that there is something to write into. When rewrite() raises
    // it is reset, to match what rebuilt() returns in that case.
    std::optional<std::string> rewritten = std::string();
    try {
        ctm.rewrite(line, separator, word, *rewritten);
    } catch (const VelkaroError &) {
        rewritten.reset();
    }
    // Two optionals are equal when both are empty or both hold equal strings, so rewrite() must
    // raise exactly where rebuild() does.
    [&] { QVERIFY2(rewritten == expected, where.constData()); }();
    return spliced;
}

} // namespace

void TestLineFields::spliceWritesWhatRebuildWrites_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("word");
    // Handed to the CtmLine constructor: 6 for ordinary lines, 5 where the word may be the last
    // field.
    QTest::addColumn<int>("requiredFields");
    QTest::addColumn<bool>("spliced");

    const char sp = ' ';
    // Lines already in the rebuilt form.
    QTest::addRow("six fields") << QByteArray("f 1 0.10 0.30 utrecht 0.99") << sp << QByteArray("Utrecht") << 6 << true;
    QTest::addRow("tabs in a tab file") << QByteArray("f\t1\t0.10\t0.30\tutrecht\t0.99") << '\t' << QByteArray("Utrecht")
                                        << 6 << true;
    QTest::addRow("seven fields") << QByteArray("f 1 0.10 0.30 utrecht 0.99 x") << sp << QByteArray("Utrecht") << 6 << true;
    // Sixteen fields still splice, while the row with seventeen further down must not, which fixes
    // the limit from both sides.
    QTest::addRow("sixteen fields") << QByteArray("f 1 0.1 0.3 w 0.9 a b c d e f g h i j") << sp << QByteArray("W") << 6
                                    << true;
    QTest::addRow("five fields under NIST's rules") << QByteArray("f 1 0.10 0.30 utrecht") << sp << QByteArray("Utrecht")
                                                    << 5 << true;
    // 40 bytes, 13 for the middle fields with their separators and 11 for the word make 64, so the
    // word ends exactly at the mark and the tail is empty.
    QTest::addRow("64 bytes, the word last under NIST's rules")
        << QByteArray(QByteArray(40, 'f') + " 1 0.10 0.30 amsterdamse") << sp << QByteArray("Amsterdamse") << 5 << true;
    // The word starts at offset 73, wholly beyond the first 64 bytes.
    QTest::addRow("past 64 bytes") << QByteArray(QByteArray(60, 'f') + " 1 0.10 0.30 utrecht 0.99") << sp
                                   << QByteArray("Utrecht") << 6 << true;
    QTest::addRow("quote inside a field") << QByteArray("f 1 0.1 0.3 zo\"n 0.9") << sp << QByteArray("Zo\"n") << 6 << true;
    QTest::addRow("accent inside the word") << QByteArray("f 1 0.1 0.3 caf\xC3\xA9 0.9") << sp
                                            << QByteArray("Caf\xC3\xA9") << 6 << true;
    QTest::addRow("accent starting the word and the spelling")
        << QByteArray("f 1 0.1 0.3 \xC3\xA9lan 0.9") << sp << QByteArray("\xC3\x89lan") << 6 << true;
    QTest::addRow("accent starting another field") << QByteArray("\xC3\xA9 1 0.1 0.3 x 0.9") << sp << QByteArray("X")
                                                   << 6 << true;
    // The literal is in two parts because f is a hex digit and would otherwise be read into the
    // escape \xBF. Since this line splices, rebuild() has to keep the three bytes as well.
    QTest::addRow("byte-order mark starting a line") << QByteArray("\xEF\xBB\xBF" "f 1 0.1 0.3 x 0.9") << sp
                                                     << QByteArray("X") << 6 << true;
    QTest::addRow("mark inside a field") << QByteArray("f 1 0.1 0.3 e\xCC\x81t 0.9") << sp << QByteArray("X") << 6 << true;

    // Lines that rebuild changes, or rebuilds from the full rules.
    QTest::addRow("quoted word") << QByteArray("f 1 0.1 0.3 \"new york\" 0.9") << sp << QByteArray("New York") << 6
                                 << false;
    QTest::addRow("quoted word, spelling needs none") << QByteArray("f 1 0.1 0.3 \"utrecht\" 0.9") << sp
                                                      << QByteArray("Utrecht") << 6 << false;
    QTest::addRow("quote starting a later field") << QByteArray("f 1 0.1 0.3 x \"0.9\"") << sp << QByteArray("X") << 6
                                                  << false;
    // A rebuilt line has the same separator throughout, so copying the bytes around the word would
    // keep a tab that rebuild() replaces.
    QTest::addRow("tab in a space file") << QByteArray("f 1\t0.1 0.3 x 0.9") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("space in a tab file") << QByteArray("f\t1\t0.1\t0.3 x\t0.9") << '\t' << QByteArray("X") << 6 << false;
    QTest::addRow("spaces in a tab file") << QByteArray("f 1 0.1 0.3 x 0.9") << '\t' << QByteArray("X") << 6 << false;
    QTest::addRow("two blanks") << QByteArray("f 1 0.1  0.3 x 0.9") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("two blanks after the word") << QByteArray("f 1 0.1 0.3 x  0.9") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("trailing blank") << QByteArray("f 1 0.1 0.3 x 0.9 ") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("trailing tab") << QByteArray("f 1 0.1 0.3 x 0.9\t") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("leading blank") << QByteArray(" f 1 0.1 0.3 x 0.9") << sp << QByteArray("X") << 6 << false;
    // CR is a control character and so counts as a blank. Here it trails the last field, and a
    // rebuilt line ends with its last field.
    QTest::addRow("CR at the end") << QByteArray("f 1 0.1 0.3 x 0.9\r") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("CR as a separator") << QByteArray("f 1 0.1 0.3 x\r0.9") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("control character as a separator") << QByteArray("f 1 0.1 0.3\x01x 0.9") << sp << QByteArray("X") << 6
                                                       << false;
    QTest::addRow("NUL after the fields") << withNul("f 1 0.1 0.3 x 0.9\0 y") << sp << QByteArray("X") << 6 << false;
    // The spelling needs quotes in the rebuilt line, and head, word and tail put together add
    // none.
    QTest::addRow("spelling with a blank") << QByteArray("f 1 0.1 0.3 newyork 0.9") << sp << QByteArray("New York") << 6
                                           << false;
    QTest::addRow("spelling starting with a quote") << QByteArray("f 1 0.1 0.3 x 0.9") << sp << QByteArray("\"X") << 6
                                                    << false;
    QTest::addRow("spelling with a tab") << QByteArray("f 1 0.1 0.3 x 0.9") << sp << QByteArray("X\tY") << 6 << false;
    // Put in as it is, an empty word would leave two separators side by side, and the line would
    // lose a field when split again.
    QTest::addRow("empty spelling") << QByteArray("f 1 0.1 0.3 x 0.9") << sp << QByteArray() << 6 << false;
    QTest::addRow("spelling starting with a mark") << QByteArray("f 1 0.1 0.3 x 0.9") << sp << QByteArray("\xCC\x81X")
                                                   << 6 << false;
    QTest::addRow("mark starting a field") << QByteArray("f 1 0.1 0.3 x \xCC\x81y") << sp << QByteArray("X") << 6
                                           << false;
    QTest::addRow("mark starting the line") << QByteArray("\xCC\x81" "f 1 0.1 0.3 x 0.9") << sp << QByteArray("X") << 6
                                            << false;
    // Differs from the accent row that splices only in the byte FF after 0.9, so that byte alone
    // must make the splice decline.
    QTest::addRow("accent starting a field, malformed UTF-8 later")
        << QByteArray("f 1 0.1 0.3 \xC3\xA9lan 0.9\xFF") << sp << QByteArray("\xC3\x89lan") << 6 << false;
    QTest::addRow("malformed UTF-8 starting a field") << QByteArray("f 1 0.1 0.3 x \xFF") << sp << QByteArray("X") << 6
                                                      << false;
    // The same shape of line splices when five fields are required, so the answer depends on the
    // CtmLine as well as on the line.
    QTest::addRow("five fields") << QByteArray("f 1 0.1 0.3 x") << sp << QByteArray("X") << 6 << false;
    QTest::addRow("four fields under NIST's rules") << QByteArray("f 1 0.1 0.3") << sp << QByteArray("X") << 5 << false;
    QTest::addRow("seventeen fields") << QByteArray("f 1 0.1 0.3 w 0.9 a b c d e f g h i j k") << sp << QByteArray("W")
                                      << 6 << false;
    QTest::addRow("empty line") << QByteArray() << sp << QByteArray("X") << 6 << false;
}

void TestLineFields::spliceWritesWhatRebuildWrites()
{
    QFETCH(QByteArray, line);
    QFETCH(char, separator);
    QFETCH(QByteArray, word);
    QFETCH(int, requiredFields);
    QFETCH(bool, spliced);
    CtmLine ctm(requiredFields);
    QCOMPARE(checkSplice(ctm, line, separator, word), spliced);
}

void TestLineFields::spliceWritesWhatRebuildWritesOnRandomLines()
{
    // Mostly lines in the rebuilt form, with now and then what rebuilding
    // changes: other blanks, quotes, marks, accents, bytes that are no UTF-8.
    const QByteArray fields[] = {"f",   "1",          "0.5",      "woord",        "caf\xC3\xA9", "\xC3\xA9t\xC3\xA9",
                                 "a\"b", "\"q r\"",   "\"\"",     "\xCC\x81x",    "x\xCC\x81",   "\xEF\xBB\xBFy",
                                 "z\xFF", "\xF0\x9F\x98\x80", QByteArray(30, 'l')};
    const QByteArray words[] = {"Utrecht", "New York", "\xC3\x89t\xC3\xA9", "\"Q", "", "\xCC\x81X", "O\"K", "X\x01"};
    QRandomGenerator random(20261217);
    int spliced = 0;
    const int rounds = 20000;
    for (int round = 0; round < rounds; ++round) {
        // bounded(4) is zero one time in four, so about three lines in four use a space and, on
        // the next line, about three in four require six fields.
        const char separator = random.bounded(4) ? ' ' : '\t';
        CtmLine ctm(random.bounded(4) ? 6 : 5);
        QByteArray line;
        if (random.bounded(40) == 0)
            line += ' ';
        // Gives 3 to 18 fields, which covers lines too short for either rule and lines past the
        // sixteen that can be spliced.
        const int count = 3 + random.bounded(16);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                static const QByteArray others[] = {" ", "\t", "  ", " \t", "\x01", "\r", QByteArray(1, '\0')};
                // About one gap in thirty is drawn from the other separators. A higher rate would
                // leave few long lines that can still be spliced.
                line += random.bounded(30) ? QByteArray(1, separator) : others[random.bounded(int(std::size(others)))];
            }
            // Two times in three the field comes from the first four entries, which are plain, so
            // the order of that array matters: a new special field belongs after them.
            line += random.bounded(3) ? fields[random.bounded(4)] : fields[random.bounded(int(std::size(fields)))];
        }
        if (random.bounded(40) == 0)
            line += separator;
        // At least half the words are the plain first entry, again so that enough lines can be
        // spliced.
        const QByteArray word = random.bounded(2) ? words[0] : words[random.bounded(int(std::size(words)))];
        spliced += checkSplice(ctm, line, separator, word);
        if (QTest::currentTestFailed())
            return;
    }
    // Most lines are meant to splice; a splice that never happens tests nothing.
    QVERIFY2(spliced > rounds / 10, QByteArray::number(spliced).constData());
}

// Makes a main() that needs no display. The include after it brings in the meta-object code, which
// must be compiled here because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestLineFields)
#include "tst_linefields.moc"
