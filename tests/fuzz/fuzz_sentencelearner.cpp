// Learning a sentence-start model from a corrected transcript and the
// recogniser's CTM, any bytes. Input: corrected-text bytes, then
// "\xFF\xFF\xFF", then CTM bytes (no divider: the whole input is the CTM and
// the corrected text is fixed). Reading either file may only fail with one
// of the program's messages; the alignment pairs equal words in order; the
// model learned saves, and the saved file reads back with the same features
// in the same order.

#include "FuzzSupport.h"

#include "SentenceLearner.h"
#include "TextLines.h"
#include "VelkaroError.h"

namespace {

// An alignment as align() promises one: for each word of `a`, -1 or a word
// of `b` equal to it, each after the one before.
bool isAlignment(const std::vector<int> &a, const std::vector<int> &b, const std::vector<qsizetype> &matched)
{
    if (matched.size() != a.size())
        return false;
    qsizetype last = -1;
    for (size_t i = 0; i < a.size(); ++i) {
        const qsizetype j = matched[i];
        if (j < 0)
            continue;
        if (j <= last || j >= qsizetype(b.size()) || b[size_t(j)] != a[i])
            return false;
        last = j;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto [corrected, ctm] =
        FuzzSupport::splitInTwo(input, "Good morning. So, we start.\nThank you! And now?\n");
    const QString correctedFile = FuzzSupport::writeScratch(QStringLiteral("call.txt"), corrected);
    const QString ctmFile = FuzzSupport::writeScratch(QStringLiteral("call.ctm"), ctm);

    // Word numbers from the bytes, a small alphabet so that words repeat,
    // and a narrow band so that it must widen.
    std::vector<int> a;
    std::vector<int> b;
    for (qsizetype i = 0; i < input.size(); ++i)
        (i % 2 ? b : a).push_back(uchar(input[i]) % 5);
    FUZZ_CHECK(isAlignment(a, b, SentenceLearner::align(a, b, 1)));

    SentenceLearner learner;
    try {
        learner.addFiles(correctedFile, ctmFile);
    } catch (const VelkaroError &error) {
        // Both files are there: only the decoding message.
        FUZZ_CHECK(error.message() == noMappingMessage());
        return 0;
    }
    const SentenceModel model = learner.learn();
    const QString saved = FuzzSupport::scratchFolder() + QStringLiteral("/model.txt");
    model.save(saved);
    SentenceModel again;
    try {
        again = SentenceModel::load(saved);
    } catch (const VelkaroError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(again.features.size() == model.features.size());
    for (size_t i = 0; i < model.features.size(); ++i) {
        FUZZ_CHECK(again.features[i].kind == model.features[i].kind);
        FUZZ_CHECK(again.features[i].word == model.features[i].word);
        FUZZ_CHECK(again.features[i].other == model.features[i].other);
    }
    FUZZ_CHECK(again.binEdges == model.binEdges);
    return 0;
}
