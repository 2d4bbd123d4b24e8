// Any bytes read as an STM, SRT or WebVTT transcript and processed with a
// capital-word list, any bytes too. A file is refused with the message any
// text file gets, or read so that it writes back byte for byte; processing
// changes only the lines it reports, and the lines' count, breaks and
// byte-order mark never; with a list of plain words, processing the result
// again changes nothing.
//
// Input: one byte choosing the kind (its value modulo 3: STM, SRT, WebVTT),
// then the word-file bytes, "\xFF\xFF\xFF", the transcript bytes. With no
// divider the rest is the transcript and the word file is fixed.

#include "FuzzSupport.h"

#include "Session.h"
#include "TestFixture.h"
#include "TextFile.h"
#include "TextTranscript.h"

#include <set>

namespace {

// Entries of letters, digits and single spaces only: what such a list writes
// is again found as the same words.
bool plainWords(const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (entry.isEmpty() || entry.startsWith(u' ') || entry.endsWith(u' ') || entry.contains(QStringLiteral("  ")))
            return false;
        for (QChar c : entry) {
            if (!c.isLetterOrNumber() && c != u' ')
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const TextTranscript::Kind kinds[] = {TextTranscript::Kind::Stm, TextTranscript::Kind::Srt,
                                                 TextTranscript::Kind::WebVtt};
    const TextTranscript::Kind kind = kinds[data[0] % 3];
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const auto [words, bytes] = FuzzSupport::splitInTwo(input, "Utrecht\nNew York\nAnna\nDe Vries\n");
    const QString wordFile = FuzzSupport::writeScratch(QStringLiteral("words.txt"), words);
    const QString textFile = FuzzSupport::writeScratch(QStringLiteral("input.txt"), bytes);

    // Refused as any text file is, or read to give its bytes back.
    const QString asText = errorOf([&] { TextFile::readLines(textFile); });
    std::optional<TextTranscript> text;
    const QString failure = errorOf([&] { text.emplace(TextTranscript::read(textFile, kind)); });
    FUZZ_CHECK(failure == asText);
    if (!text)
        return 0;
    FUZZ_CHECK(text->bytes() == bytes);

    Session session;
    if (!errorOf([&] { session.readWordList(wordFile); }).isEmpty())
        return 0;
    const qsizetype lines = text->lineCount();
    std::vector<QByteArray> before;
    std::vector<QByteArray> breaks;
    for (qsizetype i = 0; i < lines; ++i) {
        before.push_back(text->line(i).toByteArray());
        breaks.push_back(text->lineBreak(i).toByteArray());
    }
    const Session::Processed done = session.processText(*text, true);

    // Only the lines reported changed; the rest, the breaks and the mark as
    // they were.
    std::set<qsizetype> reported;
    for (const Change &change : done.changes.records()) {
        FUZZ_CHECK(change.line >= 0 && change.line < lines);
        FUZZ_CHECK(change.lineBefore == QByteArrayView(before[size_t(change.line)]));
        reported.insert(change.line);
    }
    FUZZ_CHECK(done.rows[4] >= qsizetype(done.changes.records().size()));
    FUZZ_CHECK(text->lineCount() == lines);
    for (qsizetype i = 0; i < lines; ++i) {
        if (!reported.count(i))
            FUZZ_CHECK(text->line(i) == QByteArrayView(before[size_t(i)]));
        FUZZ_CHECK(text->lineBreak(i) == QByteArrayView(breaks[size_t(i)]));
    }
    const QByteArray processed = text->bytes();
    const QByteArrayView mark = "\xEF\xBB\xBF";
    FUZZ_CHECK(text->hasByteOrderMark() == bytes.startsWith(mark));
    // Those bytes open the result without a mark only where the list's
    // spelling of the first word starts with U+FEFF (an entry from word
    // files joined end to end), which a reader then takes for a mark.
    if (!bytes.startsWith(mark) && processed.startsWith(mark))
        FUZZ_CHECK(reported.count(0) && text->line(0).startsWith(mark));

    // What was written reads again; with plain words, a second pass over it
    // finds the list's spellings in place.
    const QString processedFile = FuzzSupport::writeScratch(QStringLiteral("processed.txt"), processed);
    std::optional<TextTranscript> again;
    FUZZ_CHECK(errorOf([&] { again.emplace(TextTranscript::read(processedFile, kind)); }).isEmpty());
    FUZZ_CHECK(again->bytes() == processed);
    if (plainWords(session.deHoofd().entries())) {
        Session second;
        second.readWordList(wordFile);
        const Session::Processed redone = second.processText(*again, true);
        for (const Change &change : redone.changes.records())
            FUZZ_CHECK(redone.changes.before(change) == redone.changes.after(change));
        FUZZ_CHECK(again->bytes() == processed);
    }
    return 0;
}
