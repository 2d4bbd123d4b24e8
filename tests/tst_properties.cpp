// Properties over seeded random inputs, a fixed number of cases each: what
// is saved reads back as it was meant, and a second pass changes nothing.
// A failing case names its seed; rerun it alone by setting cases to 1 and
// firstSeed to that seed.

#include "LineFields.h"
#include "RecordingDisplay.h"
#include "TestFixture.h"
#include "TextFile.h"
#include "VelkaroLogic.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int cases = 200;
constexpr quint32 firstSeed = 20261216;

// Random text for one seed.
class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    int below(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template<typename T>
    const T &pick(const QList<T> &from) { return from.at(below(int(from.size()))); }

    // A capital word: ASCII letters, sometimes two words or an inner quote,
    // so that "equal with case ignored" is plain to see.
    QString capitalWord()
    {
        QString w;
        const int length = 2 + below(8);
        for (int i = 0; i < length; ++i)
            w += QChar(char16_t((chance(30) ? u'A' : u'a') + below(26)));
        if (chance(15))
            w += u' ' + capitalWord();
        else if (chance(10))
            w.insert(1 + below(int(w.size()) - 1), u'"');
        return w;
    }

    QString randomCase(const QString &w)
    {
        QString out;
        for (QChar c : w)
            out += chance(50) ? c.toUpper() : c.toLower();
        return out;
    }

    // Any other text: a digit keeps it from ever equalling a capital word;
    // beyond that anything a transcript may hold.
    QString otherText(bool blanksAllowed)
    {
        static const QStringList pieces{u"0"_s, u"1.25"_s, u"x"_s, u"caf\u00E9"_s, u"e\u0301"_s, u"\u0301"_s,
                                        u"\U0001F600"_s, u"\u00A0"_s, u"\""_s, u"\"\""_s, u"'"_s, u"\u00DF"_s,
                                        u"\u4E2D"_s, u"\uFEFF"_s, u"<&>"_s};
        static const QStringList blanks{u" "_s, u"\t"_s, u"  "_s, u"\u0001"_s, u"\u001F"_s};
        QStringList parts{QString::number(below(10))};
        const int n = below(5);
        for (int i = 0; i < n; ++i)
            parts.insert(below(int(parts.size()) + 1), blanksAllowed && chance(20) ? pick(blanks) : pick(pieces));
        return parts.join(QString());
    }

    // A field as it stands in a line: plain, or quoted (with "" for a
    // quote inside) when it has to be or at random.
    QString written(const QString &field)
    {
        const bool mustQuote = field.isEmpty() || field.startsWith(u'"')
            || std::any_of(field.begin(), field.end(), [](QChar c) { return c.unicode() <= 0x20; })
            || field.front().category() == QChar::Mark_NonSpacing;
        if (!mustQuote && !chance(10))
            return field;
        QString quoted = field;
        quoted.replace(u"\""_s, u"\"\""_s);
        return u'"' + quoted + u'"';
    }

    QString separator()
    {
        static const QStringList runs{u" "_s, u" "_s, u"\t"_s, u"  "_s, u" \t "_s, u"\u000B"_s};
        return pick(runs);
    }

private:
    QRandomGenerator m_random;
};

struct GeneratedTranscript
{
    QByteArray bytes;
    QStringList lines;        // as they are read
    QStringList capitalWords; // first spelling of each, case ignored
    QByteArray wordFile;
};

// A capital-word file and a transcript whose words are now and then one of
// the capital words in another letter case.
GeneratedTranscript makeTranscript(Generator &g)
{
    GeneratedTranscript t;
    QStringList wordLines;
    const int wordCount = g.below(8);
    for (int i = 0; i < wordCount; ++i) {
        const QString w = g.chance(20) && !wordLines.isEmpty() ? g.randomCase(g.pick(wordLines)) : g.capitalWord();
        wordLines.append(w);
        if (std::none_of(t.capitalWords.begin(), t.capitalWords.end(),
                         [&](const QString &c) { return c.compare(w, Qt::CaseInsensitive) == 0; }))
            t.capitalWords.append(w);
    }
    t.wordFile = (g.chance(50) ? "\xEF\xBB\xBF" : "") + wordLines.join(u"\r\n"_s).toUtf8() + "\r\n";

    const char *const breaks[] = {"\r\n", "\n", "\r"};
    const char *lineBreak = breaks[g.below(3)];
    if (g.chance(50))
        t.bytes += "\xEF\xBB\xBF";
    const int lineCount = 1 + g.below(12);
    for (int i = 0; i < lineCount; ++i) {
        QStringList fields{u"rec"_s + QString::number(i), u"1"_s, u"0.%1"_s.arg(i), u"0.3"_s};
        fields.append(!t.capitalWords.isEmpty() && g.chance(60) ? g.randomCase(g.pick(t.capitalWords))
                                                                : g.otherText(true));
        fields.append(g.otherText(g.chance(30)));
        for (int extra = g.below(3); extra > 0; --extra)
            fields.append(g.otherText(true));
        QString line = g.chance(20) ? g.separator() : QString();
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (f > 0)
                line += g.separator();
            line += g.written(fields.at(f));
        }
        if (g.chance(20))
            line += g.separator();
        t.lines.append(line);
        t.bytes += line.toUtf8();
        if (i + 1 < lineCount || g.chance(50))
            t.bytes += lineBreak;
    }
    return t;
}

} // namespace

class TestProperties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transcriptSavedReadsBack();
    void capitalWordsSavedReadBack();
};

// A saved transcript, read back, gives for every line the fields it had
// (quoted fields with blanks and quotes included), the word being the
// capital-word list's spelling where the list knows it; a second pass
// changes no line and no count.
void TestProperties::transcriptSavedReadsBack()
{
    for (int n = 0; n < cases; ++n) {
        const quint32 seed = firstSeed + quint32(n);
        Generator g(seed);
        const GeneratedTranscript t = makeTranscript(g);
        TempFolder dir;
        dir.write(u"words.txt"_s, t.wordFile);
        dir.write(u"in.ctm"_s, t.bytes);

        RecordingDisplay display;
        VelkaroLogic logic(display);
        logic.FormCreate();
        display.openAnswers = {dir.path(u"words.txt"_s), dir.path(u"in.ctm"_s)};
        display.saveAnswers = {dir.path(u"out.ctm"_s)};
        QVERIFY(logic.runHandler([&] { logic.btWoordfileClick(); }));
        QVERIFY(logic.runHandler([&] { logic.miOpenCTMClick(); }));
        QCOMPARE(logic.session().deCTM().lines().entries(), t.lines);
        QVERIFY(logic.runHandler([&] { logic.miProcessClick(); }));
        QVERIFY(logic.runHandler([&] { logic.miSaveClick(); }));
        QVERIFY2(display.failures.isEmpty(), qPrintable(display.failures.join(u'\n')));

        const QStringList saved = TextFile::readLines(dir.path(u"out.ctm"_s));
        QCOMPARE(saved.size(), t.lines.size());
        QStringList replaced;
        for (qsizetype i = 0; i < t.lines.size(); ++i) {
            QStringList expected = fieldsOf(t.lines.at(i));
            bool known = false;
            for (const QString &c : t.capitalWords) {
                if (expected.at(4).compare(c, Qt::CaseInsensitive) == 0) {
                    expected[4] = c;
                    replaced.append(c);
                    known = true;
                }
            }
            if (!known)
                QCOMPARE(saved.at(i), t.lines.at(i)); // untouched lines keep their text
            QVERIFY2(fieldsOf(saved.at(i)) == expected,
                     qPrintable(u"seed %1, line %2: %3"_s.arg(seed).arg(i).arg(saved.at(i))));
        }
        QCOMPARE(display.meVervangen, replaced);

        const QStringList once = logic.session().deCTM().lines().entries();
        const QString row3 = display.row(3);
        const QString row4 = display.row(4);
        QVERIFY(logic.runHandler([&] { logic.miProcessClick(); }));
        QVERIFY2(logic.session().deCTM().lines().entries() == once, qPrintable(u"seed %1"_s.arg(seed)));
        QCOMPARE(display.row(3), row3);
        QCOMPARE(display.row(4), row4);
        QCOMPARE(display.meVervangen, replaced);
    }
}

// A capital-word list, saved and read back, is the same list, and saving it
// again gives the same bytes; words added by hand included.
void TestProperties::capitalWordsSavedReadBack()
{
    static const QStringList odd{u" "_s, u"\t"_s, u"\u00A0"_s, u"\u0301"_s, u"\U0001F600"_s, u"\""_s,
                                 u"\uFEFF"_s, u"\u0001"_s, QString(QChar(0)), u"\u00E9"_s, u"e\u0301"_s};
    for (int n = 0; n < cases; ++n) {
        const quint32 seed = firstSeed + quint32(n);
        Generator g(seed);
        QStringList lines;
        const int count = g.below(15);
        for (int i = 0; i < count; ++i) {
            const QString w = g.chance(20) && !lines.isEmpty() ? g.randomCase(g.pick(lines)) : g.capitalWord();
            // Odd characters go between letters, never inside a pair.
            QStringList parts;
            for (QChar c : w)
                parts.append(QString(c));
            for (int k = g.chance(40) ? 1 + g.below(3) : 0; k > 0; --k)
                parts.insert(g.below(int(parts.size()) + 1), g.pick(odd));
            lines.append(g.chance(5) ? QString() : parts.join(QString()));
        }
        TempFolder dir;
        const QString file = dir.write(u"words.txt"_s, lines.join(u'\n').toUtf8());

        RecordingDisplay display;
        VelkaroLogic logic(display);
        logic.FormCreate();
        display.openAnswers = {file, file};
        QVERIFY(logic.runHandler([&] { logic.btWoordfileClick(); }));
        for (int k = g.below(3); k > 0; --k) {
            display.edits[Edit::edZoek] = g.pick(QStringList{u" "_s, u"\t"_s, QString()}) + g.capitalWord() + u" "_s;
            QVERIFY(logic.runHandler([&] { logic.btAddWoordClick(); }));
        }
        const QStringList list = logic.session().deHoofd().entries();
        QVERIFY(logic.runHandler([&] { logic.btSaveWoordenClick(); }));
        const QByteArray bytes = TempFolder::read(file);
        QVERIFY(logic.runHandler([&] { logic.btWoordfileClick(); }));
        QVERIFY2(logic.session().deHoofd().entries() == list, qPrintable(u"seed %1"_s.arg(seed)));
        QVERIFY(logic.runHandler([&] { logic.btSaveWoordenClick(); }));
        QCOMPARE(TempFolder::read(file), bytes);
        QVERIFY(display.failures.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestProperties)
#include "tst_properties.moc"
