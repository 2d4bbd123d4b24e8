#pragma once

#include "BulkMemory.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

// Where a sentence starts in a recogniser's CTM, which writes every word in
// lower case: from the pause before a word (the gap from the previous
// word's end) and, with a model, from the words around it. The applying
// side capitalises the first letter there; this class only decides.
//
// Two rules:
//  - the pause rule: a sentence starts after a pause of at least T seconds;
//  - a model (SentenceModel, learned by SentenceLearner from corrected
//    transcripts aligned to their CTMs): a score summed from the pause's bin,
//    the previous, current and next word and the two neighbouring pairs;
//    a sentence starts where the score reaches the model's threshold.
// Under both, the first word of its file and channel starts one.
//
// A start or duration that is not a number gives no pause at that word, nor
// at the word after it (the model then judges by the words only); times
// that overlap or run backwards count as no pause (a gap of 0).
//
// Worked example, the pause rule with T = 0.75:
//     call A 10.00 0.30 thanks      first word of call/A: starts
//     call A 10.40 0.20 and         gap 10.40 - 10.30 = 0.10: no
//     call A 11.50 0.25 so          gap 11.50 - 10.60 = 0.90: starts
//     call A 11.40 0.20 we          runs backwards, gap 0: no
//     call A x     0.20 see         no usable time: no
// With a model holding "threshold 0", "prior -2.0", a weight of 2.5 for the
// bin of 0.75 to 1 s and 1.2 for the word "so", the third word scores
// -2.0 + 2.5 + 1.2 = 1.7 >= 0: it starts a sentence; "and" after 0.10 s
// (bin weight -1.0, word weight -0.5) scores -3.5: it does not.
//
// Cheap per word: a word is folded to lower case and hashed as bytes (no
// QString unless it holds a non-ASCII byte) and looked up in a flat table of
// words, whose record holds the word's three weights and whether it belongs
// to any pair; a caller that numbers its spellings does that once a spelling
// (entryOf). A pair is looked up only when both of its words are in one.
// Nothing is allocated per word, and a model file is read from its bytes
// straight into the tables (fromModelFile).
class SentenceModel
{
public:
    // The pause bins: bin i holds gaps in [binEdges[i], binEdges[i + 1]),
    // the last one all gaps from its edge up.
    static const std::vector<double> &defaultBinEdges();

    // What a feature is about; the key of a feature is a hash of its kind
    // and its lower-cased word(s).
    // (The pairs: the previous word with this one, this one with the next.)
    enum class Kind : std::uint8_t { Previous = 'p', Current = 'w', Next = 'n', PreviousPair = 'a', NextPair = 'b' };
    // A 64-bit hash of the kind and the word(s) folded to lower case, so
    // that "So" and "so" have one key. Two features of one model sharing a
    // key is left to chance (about n^2 / 2^65 for n features).
    static std::uint64_t key(Kind kind, QByteArrayView word, QByteArrayView other = {});
    // The bin of a gap (>= 0) among `edges`.
    static int binOf(const std::vector<double> &edges, double gap)
    {
        // Times in a CTM have a few decimals; a gap a rounding error short
        // of an edge belongs above it. The edges rise, so the bin is the
        // number of edges at or below the gap, less one: found by halving
        // without a branch to mispredict, since the gaps of one word and the
        // next fall anywhere.
        const double reach = gap + 1e-9;
        if (edges.empty())
            return 0;
        const double *base = edges.data();
        for (size_t n = edges.size(); n > 1;) {
            const size_t half = n / 2;
            base = base[half] <= reach ? base + half : base;
            n -= half;
        }
        const int below = int(base - edges.data()) + (*base <= reach);
        return std::max(0, below - 1);
    }
    // The name of a kind in the file, and back.
    static const char *kindName(Kind kind);

    double threshold = 0;
    double prior = 0;
    // The best threshold of the pause rule alone on the same data, kept for
    // the user (velkaro-cli --pause); the model does not use it.
    double pauseThreshold = 0.75;
    std::vector<double> binEdges;
    std::vector<double> binWeights;
    struct Feature
    {
        Kind kind;
        QByteArray word;
        QByteArray other; // the second word of a pair
        double weight;
    };
    std::vector<Feature> features;

    // Reads a model written by save(); raises a VelkaroError naming the file
    // and line for anything else, or the file messages.
    static SentenceModel load(const QString &fileName);
    void save(const QString &fileName) const;
    QStringList lines() const;
};

class SentenceStarts
{
public:
    // What the model knows of a word: found once per spelling by a caller
    // that numbers its spellings (entryOf), so that a word costs no hashing.
    // Four bytes, as a caller keeps one for every spelling and reads it for
    // every word: a table of them stays in cache.
    struct Entry
    {
        bool lookedUp() const { return cell != notLookedUp; }
        // Whether the model has a record of the word.
        bool known() const { return cell >= 0; }
        static constexpr std::int32_t notLookedUp = -2;
        // The word's cell in the model's table; -1: none.
        std::int32_t cell = notLookedUp;
    };
    Entry entryOf(QByteArrayView word) const;

    // One CTM word as the rule sees it: its bytes as they stand (any case;
    // not read when the entry is given) and its times as parsed.
    struct Word
    {
        QByteArrayView text;
        double start = 0;
        double duration = 0;
        // False when the start or the duration is not a number.
        bool timed = false;
        // Optional: entryOf(text), when the caller keeps it per spelling.
        Entry entry;
    };

    // The pause rule (the default when nothing else is said).
    static SentenceStarts pauseRule(double seconds = 0.75);
    static SentenceStarts fromModel(const SentenceModel &model);
    // The same as fromModel(SentenceModel::load(fileName)), read straight
    // into the rule's tables: no feature is held on the way.
    static SentenceStarts fromModelFile(const QString &fileName);

    // Whether `word` starts a sentence. `previous` is null for the first
    // word of its file and channel (which always starts one), `next` null
    // for the last.
    bool startsSentence(const Word *previous, const Word &word, const Word *next) const
    {
        return !previous || score(previous, word, next) >= 0;
    }
    // The model's score (the pause rule: the gap minus T); a sentence starts
    // where it is >= 0. (Here, so that a caller deciding every word of a
    // transcript makes no call for it.)
    double score(const Word *previous, const Word &word, const Word *next) const;

    bool usesModel() const { return m_model; }

    // The gap before `word` in seconds, or -1 when a time is unusable; 0 for
    // overlapping or unordered times.
    static double pauseBefore(const Word &previous, const Word &word)
    {
        if (!previous.timed || !word.timed)
            return -1;
        if (word.start < previous.start)
            return 0;
        return std::max(0.0, word.start - (previous.start + previous.duration));
    }
    // The lower-cased bytes of a word (Unicode rules).
    static QByteArray fold(QByteArrayView word);

private:
    // Open addressing with linear probing over 64-bit keys (0: empty), a
    // power of two of cells at most three quarters full; in bulk memory, so
    // that a large model's table takes one huge page, not a page fault for
    // every few kilobytes.
    template<typename Record>
    struct Table
    {
        BulkMemory::Vector<Record> cells;
        size_t mask = 0;
        size_t used = 0;
        const Record *find(std::uint64_t key) const
        {
            if (cells.empty())
                return nullptr;
            for (size_t i = size_t(key) & mask;; i = (i + 1) & mask) {
                if (cells[i].key == key)
                    return &cells[i];
                if (cells[i].key == 0)
                    return nullptr;
            }
        }
        // The record of `key`, made empty if it was not there.
        Record &insert(std::uint64_t key);
        // Room for `keys` keys without growing, in a table still empty.
        void reserve(size_t keys);

    private:
        Record &slot(std::uint64_t key);
    };
    struct WordRecord
    {
        std::uint64_t key = 0;
        float current = 0;
        float previous = 0;
        float next = 0;
        // Which pairs it is in: first or second of a previous-pair, of a
        // next-pair.
        std::uint8_t pairs = 0;
    };
    struct PairRecord
    {
        std::uint64_t key = 0;
        float weight = 0;
    };
    void setFigures(const SentenceModel &model);
    void addFeature(SentenceModel::Kind kind, QByteArrayView word, QByteArrayView other, double weight);
    static std::uint64_t wordKey(QByteArrayView word);
    static std::uint64_t pairKey(SentenceModel::Kind kind, std::uint64_t first, std::uint64_t second);

    // The weight of the bin of a gap (>= 0): m_binWeights[SentenceModel::
    // binOf(m_binEdges, gap)], from a table of the gaps up to pauseReach
    // seconds in steps of 1 / pauseSteps: a step holds at most one edge,
    // so one comparison settles the bin. Scaling by a power of two is
    // exact, so the step found is exactly the one the gap lies in. Gaps
    // beyond the table, and models whose edges lie closer than a step,
    // take binOf.
    static constexpr int pauseSteps = 128;
    static constexpr int pauseReach = 16;
    struct PauseStep
    {
        double edge; // the edge within the step, else +inf
        double below; // the weight below it
        double above; // the weight from it up
    };
    double pauseWeight(double gap) const
    {
        const double reach = gap + 1e-9;
        if (Q_LIKELY(reach < pauseReach) && !m_pauseSteps.empty()) {
            const PauseStep &step = m_pauseSteps[size_t(reach * pauseSteps)];
            return reach >= step.edge ? step.above : step.below;
        }
        return m_binWeights.empty() ? 0 : m_binWeights[size_t(SentenceModel::binOf(m_binEdges, gap))];
    }

    bool m_model = false;
    double m_pause = 0.75;
    double m_threshold = 0;
    double m_prior = 0;
    std::vector<double> m_binEdges;
    std::vector<double> m_binWeights;
    std::vector<PauseStep> m_pauseSteps;
    Table<WordRecord> m_words;
    // A bit for every word the model knows, at some bits of its key that
    // do not place it in the table: a model knows a few thousand words, a
    // transcript has tens of thousands, and a word turned away here costs
    // no visit to the table, whose cells are a cache miss each (about a
    // sixteenth of the unknown words still get through).
    std::vector<std::uint64_t> m_knownBits;
    size_t m_knownBitMask = 0;
    static size_t knownBit(std::uint64_t key) { return size_t(key >> 40); }
    void markKnownWords();
    // What the model knows of a word it does not know: nothing.
    WordRecord m_unknownWord;
    Table<PairRecord> m_pairs;
};

Q_ALWAYS_INLINE double SentenceStarts::score(const Word *previous, const Word &word, const Word *next) const
{
    const double gap = previous ? pauseBefore(*previous, word) : -1;
    if (!m_model)
        return gap < 0 ? -1 : gap - m_pause + 1e-9;
    using Kind = SentenceModel::Kind;
    // A word's record as its caller found it, else looked up now; a word
    // the model does not know has one of zeros (adding 0 changes no
    // score's sign), so that nothing here branches on whether it is known.
    const auto recordOf = [this](const Word &w) -> const WordRecord & {
        const Entry entry = Q_LIKELY(w.entry.lookedUp()) ? w.entry : entryOf(w.text);
        return entry.known() ? m_words.cells[size_t(entry.cell)] : m_unknownWord;
    };
    double sum = m_prior;
    if (gap >= 0)
        sum += pauseWeight(gap);
    const WordRecord &current = recordOf(word);
    sum += current.current;
    if (previous) {
        const WordRecord &p = recordOf(*previous);
        sum += p.previous;
        if ((p.pairs & 1) && (current.pairs & 2)) {
            if (const PairRecord *pair = m_pairs.find(pairKey(Kind::PreviousPair, p.key, current.key)))
                sum += pair->weight;
        }
    }
    if (next) {
        const WordRecord &n = recordOf(*next);
        sum += n.next;
        if ((n.pairs & 8) && (current.pairs & 4)) {
            if (const PairRecord *pair = m_pairs.find(pairKey(Kind::NextPair, current.key, n.key)))
                sum += pair->weight;
        }
    }
    return sum - m_threshold;
}
