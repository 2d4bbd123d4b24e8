#include "LineFields.h"
#include "VelkaroError.h"

#include <QRandomGenerator>
#include <QTest>

#include <iterator>

using namespace Qt::StringLiterals;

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
};

void TestLineFields::split_data()
{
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
    QTest::addRow("doubled quote inside") << u"\"say \"\"hi\"\"\" z"_s
                                          << QStringList{u"say \"hi\""_s, u"z"_s};
    QTest::addRow("empty quoted field") << u"a \"\" b"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::addRow("unclosed quote takes the rest") << u"a \"b c  d"_s << QStringList{u"a"_s, u"b c  d"_s};
    QTest::addRow("text after the closing quote starts a field")
        << u"\"ab\"cd ef"_s << QStringList{u"ab"_s, u"cd"_s, u"ef"_s};
    QTest::addRow("quote inside a field is ordinary") << u"ab\"cd ef"_s << QStringList{u"ab\"cd"_s, u"ef"_s};
    QTest::addRow("NUL ends the line") << QStringLiteral("a b\u0000c d") << QStringList{u"a"_s, u"b"_s};
    QTest::addRow("NUL inside quotes ends the line too")
        << QStringLiteral("a \"b\u0000c\" d") << QStringList{u"a"_s, u"b"_s};
    QTest::addRow("mark after blanks is dropped with them")
        << u"a \u0301b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::addRow("mark inside a word stays") << u"e\u0301t\u00E9"_s << QStringList{u"e\u0301t\u00E9"_s};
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
    QCOMPARE(actual, fields);
}

void TestLineFields::missingField_data()
{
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
        QFAIL("a short line was accepted");
    } catch (const VelkaroError &e) {
        QCOMPARE(e.message(), message);
    }
}

// A rebuilt line must split into the same fields again, whatever they hold.
void TestLineFields::joinedReadsBack_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::addRow("plain fields, runs of blanks become one")
        << u"  f 1   0.5\t0.2 utrecht 0.9 extra "_s << u"Utrecht"_s << u"f 1 0.5 0.2 Utrecht 0.9 extra"_s;
    QTest::addRow("quoted word with a blank stays quoted")
        << u"f 1 0.5 0.2 \"new york\" 0.9"_s << u"New York"_s << u"f 1 0.5 0.2 \"New York\" 0.9"_s;
    QTest::addRow("other quoted field with quotes inside")
        << u"\"a \"\"b\"\"\" 1 0.5 0.2 x 0.9"_s << u"X"_s << u"\"a \"\"b\"\"\" 1 0.5 0.2 X 0.9"_s;
    QTest::addRow("field starting with a quote")
        << u"f 1 0.5 0.2 x \"\"\"q\"\"\""_s << u"X"_s << u"f 1 0.5 0.2 X \"\"\"q\"\"\""_s;
    QTest::addRow("empty field") << u"f \"\" 0.5 0.2 x 0.9"_s << u"X"_s << u"f \"\" 0.5 0.2 X 0.9"_s;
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
    for (qsizetype i = 0; i < fields.count(); ++i)
        before.append(i == 4 ? replacement : fields.at(i).toString());

    std::vector<QByteArray> utf8;
    fields.toUtf8(&utf8);
    std::string joined;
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
    QTest::addRow("blanks and controls") << QStringLiteral("\u0000 \t Leiden \r\n") << u"Leiden"_s;
    QTest::addRow("only blanks") << u" \t "_s << QString();
    QTest::addRow("inner blanks stay") << u" a  b "_s << u"a  b"_s;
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
    const QString text = QString::fromUtf8(utf8);
    LineFields full;
    full.split(text);

    LineFields::Scanned word;
    if (LineFields::scan<LineFields::wordFields>(utf8, &word)) {
        QVERIFY2(word.count() == std::min<qsizetype>(full.count(), LineFields::wordFields),
                 utf8.toPercentEncoding().constData());
        for (int i = 0; i < word.count(); ++i)
            QCOMPARE(QString::fromUtf8(word[i]), full.at(i).toString());
    }
    LineFields::Scanned fields;
    if (LineFields::scan(utf8, &fields)) {
        QCOMPARE(fields.count(), full.count());
        for (int i = 0; i < fields.count(); ++i)
            QCOMPARE(QString::fromUtf8(fields[i]), full.at(i).toString());
    }
}

} // namespace

// A literal's bytes, the NULs inside it included.
template<size_t N>
QByteArray withNul(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

void TestLineFields::byteFastPathsAgreeWithSplit_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("fast");

    QTest::addRow("plain CTM line") << QByteArray("nos 1 0.10 0.30 utrecht 0.99") << true;
    QTest::addRow("runs of blanks, tabs and ends") << QByteArray(" \tnos\t1  0.10 \x01 0.30\tutrecht   0.99 \t") << true;
    QTest::addRow("five fields") << QByteArray("nos 1 0.10 0.30 utrecht") << false;
    QTest::addRow("quoted word") << QByteArray("nos 1 0.10 0.30 \"new york\" 0.99") << false;
    QTest::addRow("quote inside the word") << QByteArray("nos 1 0.10 0.30 zo\"n 0.99") << true;
    QTest::addRow("quote starting field 6") << QByteArray("nos 1 0.10 0.30 x \"y z\"") << false;
    QTest::addRow("quote starting field 7") << QByteArray("nos 1 0.10 0.30 x 0.9 \"y z") << true;
    QTest::addRow("accent in the word") << QByteArray("nos 1 0.10 0.30 caf\xC3\xA9 0.99") << true;
    QTest::addRow("accent starting the word") << QByteArray("nos 1 0.10 0.30 \xC3\xA9t\xC3\xA9 0.99") << false;
    QTest::addRow("accent after field 6 starts") << QByteArray("nos 1 0.10 0.30 x 0.9\xC3\xA9") << true;
    QTest::addRow("combining mark after a blank")
        << QByteArray("nos 1 0.10 0.30 \xCC\x81x 0.99") << false;
    QTest::addRow("NUL before the word") << withNul("nos 1 0.10\0 0.30 x 0.99") << false;
    QTest::addRow("NUL in field 7") << withNul("nos 1 0.10 0.30 x 0.99 a\0b") << true;
    QTest::addRow("64 bytes") << QByteArray("a b c d e " + QByteArray(54, 'f')) << true;
    QTest::addRow("65 bytes, word past 60") << QByteArray(QByteArray(50, 'a') + " b c d eeeeeeeeee f") << true;
    QTest::addRow("sixteen fields and more") << QByteArray("a b c d e f g h i j k l m n o p q r") << true;
}

void TestLineFields::byteFastPathsAgreeWithSplit()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, fast);
    LineFields::Scanned word;
    const bool wordFound =
        LineFields::scan<LineFields::wordFields>(line, &word) && word.count() == LineFields::wordFields;
    QCOMPARE(wordFound, fast);
    checkFastPaths(line);
}

void TestLineFields::byteFastPathsAgreeOnRandomLines()
{
    // Short lines of the characters that matter, around the 64-byte mark.
    const QByteArray pieces[] = {"a", "bc", " ", "  ", "\t", "\"", "\x01", QByteArray(1, '\0'), "\xC3\xA9",
                                 "\xCC\x81", "0.5", "woord"};
    QRandomGenerator random(20261216);
    for (int round = 0; round < 20000; ++round) {
        QByteArray line;
        const int length = random.bounded(90);
        while (line.size() < length)
            line += pieces[random.bounded(int(std::size(pieces)))];
        checkFastPaths(line);
        if (QTest::currentTestFailed()) {
            qWarning("line: %s", line.toPercentEncoding().constData());
            return;
        }
    }
}

QTEST_GUILESS_MAIN(TestLineFields)
#include "tst_linefields.moc"
