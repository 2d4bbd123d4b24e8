// A transcript streamed (read, processed and written a piece at a time, as
// velkaro-cli does with files) must give the bytes, the rows, the messages
// and the state that opening, processing and saving it held whole give.
// Seeded random transcripts and lists, read a few bytes at a time, so that
// lines, CR LF pairs and names fall across the pieces.

#include "SentenceStarts.h"
#include "Session.h"
#include "StreamOrHeld.h"
#include "TestFixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}
    int below(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    QByteArray word()
    {
        static const QList<QByteArray> words{"new", "york", "city", "utrecht", "UTRECHT", "bank", "of", "america",
                                             "de", "caf\xC3\xA9", "Cafe", "\"new york\"", "\"a b\"", "en", "x\"y", "and", "\xC3\xA9t\xC3\xA9"};
        // Quoted words with blanks around them, which the held transcript
        // looks up trimmed when it selects its words: now and then.
        if (chance(1))
            return "\" spaced\"";
        if (chance(1))
            return "\"\x01utrecht\"";
        return words.at(below(int(words.size())));
    }

    QByteArray transcript()
    {
        QByteArray text = chance(30) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        const char *breaks[] = {"\n", "\r\n", "\r"};
        // Mostly one kind of break a transcript, now and then another.
        const char *usual = breaks[chance(70) ? 0 : 1];
        const int lines = below(40);
        for (int i = 0; i < lines; ++i) {
            const QByteArray sep = chance(20) ? "\t" : (chance(10) ? "  " : " ");
            // Times that leave pauses, overlap, run backwards or are no
            // numbers, for the sentence starts.
            static const QList<QByteArray> starts{"0.5", "1.4", "2.0", "0.1", "x", "12.25", "3.10"};
            QByteArray line = QByteArray(chance(15) ? "g" : "f") + sep + (chance(10) ? "2" : "1") + sep
                + starts.at(below(int(starts.size()))) + sep + (chance(5) ? "-" : "0.2") + sep + word() + sep + "0.9";
            if (chance(10))
                line += sep + "extra";
            // What a rewritten line loses: a blank at its end, a tab among
            // spaces.
            if (chance(3))
                line += ' ';
            if (chance(3))
                line.replace(line.indexOf(sep), sep.size(), "\t");
            if (chance(2))
                line = "f 1 0.5 0.2 kort"; // short of fields
            if (chance(1))
                line += "\xE9"; // not UTF-8
            text += line;
            if (i + 1 < lines || chance(50))
                text += chance(80) ? usual : breaks[below(3)];
        }
        return text;
    }

    QByteArray list()
    {
        static const QList<QByteArray> entries{"New York", "New York City", "York", "Utrecht", "Bank of America",
                                               "America", "Caf\xC3\xA9", "A B", "Spaced", "de Bank",
                                               "\xC3\x89t\xC3\xA9",
                                               // Equal to "utrecht" (the collator ignores the
                                               // control), and written quoted.
                                               "\x01Utrecht",
                                               // Equal to "bank", and never written: a NUL.
                                               QByteArray("Ban\0k", 5)};
        QByteArray text;
        // Now and then none: every word of a transcript is then outside
        // the list, all at one place in it.
        if (chance(10))
            return text;
        for (const QByteArray &e : entries) {
            if (chance(60))
                text += e + "\n";
        }
        return text;
    }

private:
    QRandomGenerator m_random;
};

} // namespace

class TestCtmStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsWhole();
};

void TestCtmStream::sameAsWhole()
{
    const SentenceStarts pause = SentenceStarts::pauseRule(0.75);
    // A model that weighs the generator's words, pairs and pauses, so that
    // both neighbours and the gap move its decisions.
    TempFolder modelDir;
    const SentenceStarts model = SentenceStarts::fromModelFile(modelDir.write(
        u"model.txt"_s, "velkaro-sentence-model 1\nthreshold 0\nprior -0.5\nbins 0 0.5 1\nbin-weights -1 0.3 1.2\n"
                        "word and 0.9\nword york -0.6\nprevious new -0.7\nnext city 0.8\nnext-pair bank of -1\n"
                        "previous-pair of america 0.4\nword caf\xC3\xA9 0.6\nprevious en 0.2\n"));
    for (quint32 seed = 1; seed <= 150; ++seed) {
        Generator g(seed);
        TempFolder dir;
        const QString list = dir.write(u"list.txt"_s, g.list());
        Session held;
        Session stream;
        held.readWordList(list);
        stream.readWordList(list);
        // Several transcripts in a row, as one run of velkaro-cli: the state
        // carries over.
        for (int t = 0; t < 3; ++t) {
            const QString in = dir.write(u"t%1.ctm"_s.arg(t), g.transcript());
            // Every other seed with capitals at sentence starts too, by
            // the pause rule; every fourth by a model.
            const SentenceStarts *rule = seed % 2 ? &pause : (seed % 4 == 2 ? &model : nullptr);
            // The held transcript is taken in whole or in pieces of its own.
            const qsizetype pieceSize = 1 + g.below(80);
            const qsizetype heldPieceSize = t == 1 ? 1 + g.below(80) : CtmReader::defaultReadSize;
            // Lines that already end as the output ends them go out as
            // they stand: written with LF, now and then with CR LF.
            const TextFile::Format format{false, seed % 3 == 0};
            const TranscriptRun expected = runHeld(held, in, dir.path(u"whole.ctm"_s), heldPieceSize, rule, format);
            const TranscriptRun got = runStreamed(stream, in, dir.path(u"pass.ctm"_s), pieceSize, rule, format);
            const QByteArray where = "seed " + QByteArray::number(seed) + ", transcript " + QByteArray::number(t);
            QVERIFY2(got.failure == expected.failure, where + ": " + got.failure.toUtf8() + " / " + expected.failure.toUtf8());
            QVERIFY2(got.rows == expected.rows, where.constData());
            QVERIFY2(got.bytes == expected.bytes, where + "\n" + got.bytes + "\n--\n" + expected.bytes);
            QVERIFY2(got.unique == expected.unique, where.constData());
            QCOMPARE(got.words, expected.words);
            QFile::remove(dir.path(u"whole.ctm"_s));
            QFile::remove(dir.path(u"pass.ctm"_s));
        }
    }
}

QTEST_GUILESS_MAIN(TestCtmStream)
#include "tst_ctmstream.moc"
