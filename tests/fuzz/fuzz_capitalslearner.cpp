// Learning a capital-word list from a corrected transcript, any bytes (the
// first byte's lowest bit chooses a text, or a cased CTM, for the rest).
// Reading may only fail with the program's messages; what is added was seen
// capitalised more often than not, at least twice; what is kept was on the
// list; and the new list saves and reads back as the same entries.

#include "FuzzSupport.h"

#include "CapitalsLearner.h"
#include "SortedWordList.h"
#include "TextFile.h"
#include "TextLines.h"
#include "VelkaroError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool ctm = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString corrected =
        FuzzSupport::writeScratch(ctm ? QStringLiteral("call.ctm") : QStringLiteral("call.txt"), bytes);

    CapitalsLearner learner;
    try {
        learner.addFile(corrected);
    } catch (const VelkaroError &error) {
        FUZZ_CHECK(error.message() == noMappingMessage()
                   || error.message().startsWith(QStringLiteral("List index out of bounds (")));
        return 0;
    }
    const QStringList existing{QStringLiteral("Utrecht"), QStringLiteral("den Haag"), QStringLiteral("I")};
    const CapitalsLearner::Outcome outcome = learner.learn(existing, 2);
    for (const CapitalsLearner::Change &kept : outcome.kept)
        FUZZ_CHECK(existing.contains(kept.entry));
    for (const CapitalsLearner::Change &added : outcome.added) {
        FUZZ_CHECK(added.tally.capitalised >= 2 && added.tally.capitalised > added.tally.lowerCase);
        FUZZ_CHECK(!added.entry.isEmpty() && !added.entry.contains(u'\n') && !added.entry.contains(u'\r'));
    }
    FUZZ_CHECK(qsizetype(outcome.kept.size() + outcome.added.size()) == outcome.entries.size());

    SortedWordList list;
    list.assign(outcome.entries);
    const QString saved = FuzzSupport::scratchFolder() + QStringLiteral("/learned.txt");
    list.save(saved);
    SortedWordList back;
    back.assign(TextFile::read(saved));
    FUZZ_CHECK(back.entries() == list.entries());
    return 0;
}
