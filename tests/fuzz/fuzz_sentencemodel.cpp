// Reading a sentence-start model, any bytes. Held as features
// (SentenceModel::load) and read straight into the rule's tables
// (SentenceStarts::fromModelFile), a file is refused by both with the same
// message, one that names the file and the line, or read by both into
// rules that score every word alike.

#include "FuzzSupport.h"

#include "SentenceStarts.h"
#include "VelkaroError.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// What a refused model says: the model's own message, or a file message
// (the file cannot be read).
bool isModelMessage(const QString &message, const QString &file)
{
    const QString ours = QStringLiteral("\"") + QFileInfo(file).absoluteFilePath()
        + QStringLiteral("\" is not a sentence-start model: line ");
    static const QRegularExpression lineAndWhy(QStringLiteral("\\A[1-9][0-9]* \\S"));
    if (message.startsWith(ours))
        return lineAndWhy.match(QStringView(message).sliced(ours.size())).hasMatch();
    return message.startsWith(QStringLiteral("Cannot open file"));
}

// Scores alike: the same double, or both not a number (weights beyond a
// float's range add up to infinities).
bool sameScore(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = FuzzSupport::writeScratch(QStringLiteral("model.txt"), bytes);

    SentenceModel model;
    QString heldError;
    try {
        model = SentenceModel::load(file);
    } catch (const VelkaroError &error) {
        heldError = error.message();
    }
    std::optional<SentenceStarts> straight;
    QString straightError;
    try {
        straight = SentenceStarts::fromModelFile(file);
    } catch (const VelkaroError &error) {
        straightError = error.message();
    }
    FUZZ_CHECK(heldError == straightError);
    if (!heldError.isEmpty()) {
        FUZZ_CHECK(isModelMessage(heldError, file));
        return 0;
    }

    // Every word of the model before, at and after a word of it, after
    // gaps on both sides of the usual bins' edges, without a time, and
    // across a file's end.
    const SentenceStarts held = SentenceStarts::fromModel(model);
    const double gaps[] = {-1, 0, 0.0099, 0.01, 0.75, 2.999, 3, 17, 1e6};
    const qsizetype features = std::min<qsizetype>(qsizetype(model.features.size()), 24);
    for (qsizetype i = 0; i < features; ++i) {
        const SentenceModel::Feature &f = model.features[size_t(i)];
        const QByteArrayView other = f.other.isEmpty() ? QByteArrayView(f.word) : QByteArrayView(f.other);
        for (double gap : gaps) {
            SentenceStarts::Word previous{f.word, 10, 1, true, {}};
            SentenceStarts::Word word{other, 11 + gap, 0.5, gap >= 0, {}};
            SentenceStarts::Word next{f.word, 20 + gap, 0.5, true, {}};
            FUZZ_CHECK(sameScore(held.score(&previous, word, &next), straight->score(&previous, word, &next)));
            FUZZ_CHECK(sameScore(held.score(nullptr, word, nullptr), straight->score(nullptr, word, nullptr)));
            FUZZ_CHECK(held.startsSentence(&previous, word, &next) == straight->startsSentence(&previous, word, &next));
        }
    }

    return 0;
}
