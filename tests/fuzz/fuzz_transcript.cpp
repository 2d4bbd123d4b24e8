// A capital-word file and a transcript, any bytes, through the logic as the
// window drives it: choose the word file, open, process, save, process
// again. Every failure must be one of the program's own messages; every
// success must leave lines that save, read back and split as intended.
//
// Input: word-file bytes, then "\xFF\xFF\xFF", then transcript bytes. With no
// divider the whole input is the transcript and the word file is fixed.

#include "FuzzSupport.h"
#include "TestFixture.h"

#include "LineFields.h"
#include "NameList.h"
#include "RecordingDisplay.h"
#include "TextFile.h"
#include "VelkaroError.h"
#include "VelkaroLogic.h"
#include "WordComparison.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The message of the transcript's first line with fewer than six fields,
// or nothing when every line has six.
QString missingFieldFailure(const QStringList &lines)
{
    if (lines.isEmpty())
        return QStringLiteral("List index out of bounds (0)");
    for (const QString &line : lines) {
        const qsizetype n = fieldsOf(line).size();
        if (n < 6)
            return QStringLiteral("List index out of bounds (%1)").arg(qMax(qsizetype(2), n));
    }
    return QString();
}

QString lastFailure(const RecordingDisplay &display)
{
    return display.failures.isEmpty() ? QString() : display.failures.last();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto [words, transcript] = FuzzSupport::splitInTwo(input, "Utrecht\r\namsterdam\r\nDen Haag\r\n");
    const QString wordFile = FuzzSupport::writeScratch(QStringLiteral("words.txt"), words);
    const QString ctmFile = FuzzSupport::writeScratch(QStringLiteral("input.ctm"), transcript);
    const QString savedFile = FuzzSupport::scratchFolder() + QStringLiteral("/saved.ctm");
    const QString noMapping = noMappingMessage() + u'.';

    RecordingDisplay display;
    VelkaroLogic logic(display);
    logic.FormCreate();
    const VelkaroState &state = logic.state();
    const Session &session = logic.session();

    // The capital-word file: read whole, or refused with the list empty.
    display.openAnswers = {wordFile, ctmFile};
    if (!logic.runHandler([&] { logic.btWoordfileClick(); })) {
        FUZZ_CHECK(lastFailure(display) == noMapping);
        FUZZ_CHECK(session.deHoofd().isEmpty());
        FUZZ_CHECK(state.fnWoorden.isEmpty());
    } else {
        FUZZ_CHECK(display.failures.isEmpty());
        FUZZ_CHECK(state.fnWoorden == wordFile);
        FUZZ_CHECK(session.deHoofd().isEmpty() || !session.deHoofd().at(0).isEmpty());
        FUZZ_CHECK(display.lbHLW == session.deHoofd().entries());
        FUZZ_CHECK(display.cell(0, 2) == QString::number(session.deHoofd().count()));
    }

    // The transcript: either every line has six fields and the counts show,
    // or the decoding message or the list error of the first short line.
    const qsizetype failuresBefore = display.failures.size();
    const bool opened = logic.runHandler([&] { logic.miOpenCTMClick(); });
    QStringList lines;
    bool decodes = true;
    try {
        lines = TextFile::readLines(ctmFile);
    } catch (const VelkaroError &) {
        decodes = false;
    }
    if (!decodes) {
        FUZZ_CHECK(!opened && lastFailure(display) == noMapping);
        FUZZ_CHECK(session.deCTM().lines().isEmpty() && state.fnCTM.isEmpty());
        return 0;
    }
    FUZZ_CHECK(session.deCTM().lines().entries() == lines);
    const QString shortLine = missingFieldFailure(lines);
    if (!shortLine.isEmpty()) {
        FUZZ_CHECK(!opened && lastFailure(display) == shortLine);
        // The pass stops on the same line with the same message.
        if (!lines.isEmpty()) {
            FUZZ_CHECK(!logic.runHandler([&] { logic.miProcessClick(); }));
            FUZZ_CHECK(lastFailure(display) == shortLine);
        }
        return 0;
    }
    FUZZ_CHECK(opened && display.failures.size() == failuresBefore);
    FUZZ_CHECK(display.cell(0, 0) == QString::number(lines.size()));
    FUZZ_CHECK(session.deWoordenCount() == lines.size());
    FUZZ_CHECK(session.sep() == (lines.first().contains(u'\t') ? u'\t' : u' '));

    // The pass: at each line, a name of the list (an entry of several words)
    // whose words the next lines of the same file and channel hold, the
    // longest first, rewrites each of those lines with its own word of the
    // name; otherwise a line is either kept exactly or rebuilt with the same
    // fields, field 4 then being the capital-word list's spelling of its word.
    FUZZ_CHECK(logic.runHandler([&] { logic.miProcessClick(); }));
    FUZZ_CHECK(display.miSaveEnabled);
    const QStringList processed = session.deCTM().lines().entries();
    FUZZ_CHECK(processed.size() == lines.size());
    QList<QStringList> names;
    for (const QString &entry : session.deHoofd().entries()) {
        if (const QStringList words = NameList::wordsOf(entry); !words.isEmpty())
            names.append(words);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QStringList &a, const QStringList &b) { return a.size() > b.size(); });
    QList<QStringList> fields;
    for (const QString &line : lines)
        fields.append(fieldsOf(line));
    auto nameAt = [&](qsizetype first, const QStringList &name) {
        if (first + name.size() > fields.size())
            return false;
        for (qsizetype j = 0; j < name.size(); ++j) {
            const QStringList &at = fields.at(first + j);
            if (at.at(0) != fields.at(first).at(0) || at.at(1) != fields.at(first).at(1)
                || WordComparison::compare(at.at(4), name.at(j)) != 0)
                return false;
        }
        return true;
    };
    qsizetype rewritten = 0; // lines
    qsizetype matched = 0;   // the memo's rows: a name once
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList &before = fields.at(i);
        qsizetype length = 0;
        QList<QStringList> matching; // the longest names that match here
        for (const QStringList &name : std::as_const(names)) {
            if (length > 0 && name.size() < length)
                break;
            if (nameAt(i, name)) {
                length = name.size();
                matching.append(name);
            }
        }
        if (length > 0) {
            for (qsizetype j = 0; j < length; ++j) {
                const QStringList after = fieldsOf(processed.at(i + j));
                QStringList expected = fields.at(i + j);
                expected[4] = after.at(4);
                FUZZ_CHECK(after == expected);
                FUZZ_CHECK(std::any_of(matching.cbegin(), matching.cend(),
                                       [&](const QStringList &name) { return name.at(j) == after.at(4); }));
            }
            rewritten += length;
            ++matched;
            i += length - 1;
            continue;
        }
        const QString beforeWord = before.at(4);
        const qsizetype known = session.deWoordenU().indexOf(beforeWord);
        if (known < 0) {
            FUZZ_CHECK(processed.at(i) == lines.at(i));
            continue;
        }
        ++rewritten;
        ++matched;
        const QStringList after = fieldsOf(processed.at(i));
        QStringList expected = before;
        expected[4] = session.deWoordenU().at(known);
        FUZZ_CHECK(after == expected);
        FUZZ_CHECK(session.deHoofd().indexOf(after.at(4)) >= 0);
        FUZZ_CHECK(session.deHoofd().at(session.deHoofd().indexOf(after.at(4))) == after.at(4));
    }
    FUZZ_CHECK(display.meVervangen.size() == matched);
    FUZZ_CHECK(display.cell(0, 4) == QString::number(rewritten));

    // Saved and read back: the same lines, after a byte-order mark, each
    // ending in CR LF.
    display.saveAnswers = {savedFile};
    FUZZ_CHECK(logic.runHandler([&] { logic.miSaveClick(); }));
    QFile saved(savedFile);
    FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    FUZZ_CHECK(savedBytes.startsWith("\xEF\xBB\xBF") && savedBytes.endsWith("\r\n"));
    FUZZ_CHECK(TextFile::readLines(savedFile) == processed);

    // A second pass changes no line.
    FUZZ_CHECK(logic.runHandler([&] { logic.miProcessClick(); }));
    FUZZ_CHECK(session.deCTM().lines().entries() == processed);
    return 0;
}
