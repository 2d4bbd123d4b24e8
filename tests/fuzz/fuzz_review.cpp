// Any capital-word file and CTM transcript through two windows' logic: one
// processes with capitals at sentence starts and then has the review put
// every sentence start back, the other processes without them. Both must
// end with the same lines, rows and memo of replacements; ticked again,
// the first has its capitals back as the pass wrote them.
//
// Input: word-file bytes, "\xFF\xFF\xFF", transcript bytes. With no divider
// the whole input is the transcript and the word file is fixed.

#include "FuzzSupport.h"

#include "RecordingDisplay.h"
#include "VelkaroLogic.h"

namespace {

struct Window
{
    RecordingDisplay display;
    VelkaroLogic logic{display};

    // Opens and processes; false when either was refused.
    bool process(const QString &wordFile, const QString &ctmFile, bool sentenceStarts)
    {
        logic.FormCreate();
        logic.applySentenceStarts(sentenceStarts, QString());
        display.openAnswers = {wordFile, ctmFile};
        return logic.runHandler([&] { logic.btWoordfileClick(); }) && logic.runHandler([&] { logic.miOpenCTMClick(); })
            && logic.runHandler([&] { logic.miProcessClick(); });
    }
    QStringList lines() const { return logic.session().deCTM().lines().entries(); }
    QStringList rows() const
    {
        QStringList cells;
        for (int row = 0; row < RecordingDisplay::gridRows; ++row)
            cells << display.cell(0, row) << display.cell(1, row);
        return cells;
    }
    // Has the review tick or untick the group of sentence starts, every
    // occurrence in it, and nothing else; false when there was no review.
    bool review(bool ticked)
    {
        if (!display.btReviewRiskyEnabled)
            return false;
        display.riskAnswers.append([ticked](RiskReview &review) {
            for (size_t i = 0; i < review.entries.size(); ++i) {
                if (!review.entries[i].sentenceStarts)
                    continue;
                review.load(i);
                review.entries[i].ticked = ticked;
                for (RiskReview::Occurrence &o : review.entries[i].occurrences)
                    o.ticked = ticked;
            }
            return true;
        });
        FUZZ_CHECK(logic.runHandler([&] { logic.btReviewRiskyClick(); }));
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto [words, transcript] = FuzzSupport::splitInTwo(input, "Utrecht\r\nSo\r\nnew york\r\nDen Haag\r\n");
    const QString wordFile = FuzzSupport::writeScratch(QStringLiteral("words.txt"), words);
    const QString ctmFile = FuzzSupport::writeScratch(QStringLiteral("input.ctm"), transcript);

    Window with;
    Window without;
    const bool processed = with.process(wordFile, ctmFile, true);
    FUZZ_CHECK(without.process(wordFile, ctmFile, false) == processed);
    FUZZ_CHECK(with.display.failures == without.display.failures);
    if (!processed)
        return 0;
    const QStringList written = with.lines();
    const QStringList rowsWritten = with.rows();
    const QStringList memoWritten = with.display.meVervangen;
    if (!with.review(false)) {
        // No review: the pass wrote no sentence start and no risky entry.
        FUZZ_CHECK(written == without.lines());
        return 0;
    }
    FUZZ_CHECK(with.lines() == without.lines());
    FUZZ_CHECK(with.rows() == without.rows());
    FUZZ_CHECK(with.display.meVervangen == without.display.meVervangen);

    FUZZ_CHECK(with.review(true));
    FUZZ_CHECK(with.lines() == written);
    FUZZ_CHECK(with.rows() == rowsWritten);
    FUZZ_CHECK(with.display.meVervangen == memoWritten);
    return 0;
}
