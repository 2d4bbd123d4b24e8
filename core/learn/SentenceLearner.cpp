/*
 * Learns where sentences start in recognised speech by comparing it with corrected text of the
 * same recording. Adding a pair aligns the two word sequences and stores an example for each
 * recognised word that matches a corrected one and has a word before it. Learning then turns the
 * examples of all pairs into weights, a score threshold and a separate threshold for the pause
 * alone. Word ids, recognised words and examples pile up across pairs, so pairs are added first,
 * and learning can be run again after more have come.
 */
#include "SentenceLearner.h"

#include "CorrectedText.h"
#include "TextFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

using CorrectedText::endsSentence;
using CorrectedText::isTag;
using CorrectedText::withoutPunctuation;

struct CorrectedWord
{
    // Lower-cased UTF-8 without punctuation. It must come out byte for byte like the folded CTM
    // word, since both get their ids from these bytes.
    QByteArray folded;
    bool start;
    bool lower; // its first letter is a lower-case one
};

// Appends the words of one line to `out`. The line's first word counts as a start even when the
// line before it did not end a sentence.
void addCorrectedLine(QStringView line, std::vector<CorrectedWord> &out)
{
    bool atStart = true;
    for (QStringView token : line.split(u' ', Qt::SkipEmptyParts)) {
        for (QStringView piece : token.split(u'\t', Qt::SkipEmptyParts)) {
            const bool ends = endsSentence(piece);
            const QStringView text = withoutPunctuation(piece);
            if (text.isEmpty() || isTag(piece)) {
                // A piece without a word of its own still passes on a sentence end: in "yes . No"
                // the lone full stop makes "No" a start. A start already pending is kept, so a tag
                // at the head of a line does not use it up.
                atStart = atStart || ends;
                continue;
            }
            // The first letter may stand behind digits, so "2nd" counts as lower case; a word
            // without letters, such as "19", does not.
            const auto letter = std::find_if(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
            out.push_back({text.toString().toLower().toUtf8(), atStart, letter != text.end() && letter->isLower()});
            atStart = ends;
        }
    }
}

struct CtmWord
{
    QByteArray source; // fields 0 and 1
    QByteArray word;
    SentenceStarts::Word timing;
};

// Reads CTM lines into words, in the order given. `cased` keeps the spelling and punctuation,
// which a corrected transcript needs for finding its sentence ends; without it the word is folded
// for comparison.
std::vector<CtmWord> ctmWords(const QStringList &lines, bool cased = false)
{
    std::vector<CtmWord> words;
    words.reserve(size_t(lines.size()));
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral(";;")))
            continue;
        const QList<QStringView> f = QStringView(line).split(QChar(u' '), Qt::SkipEmptyParts);
        QList<QStringView> fields;
        for (QStringView piece : f)
            for (QStringView part : piece.split(u'\t', Qt::SkipEmptyParts))
                fields.append(part);
        // The word is the fifth field, so a shorter line has none to give.
        if (fields.size() < 5)
            continue;
        CtmWord w;
        // The zero byte keeps the two fields apart: "a" with "bc" and "ab" with "c" stay different
        // sources.
        w.source = fields[0].toUtf8() + '\0' + fields[1].toUtf8();
        w.word = cased ? fields[4].toUtf8() : SentenceStarts::fold(fields[4].toUtf8());
        bool startOk = false;
        bool durationOk = false;
        w.timing.start = fields[2].toDouble(&startOk);
        w.timing.duration = fields[3].toDouble(&durationOk);
        w.timing.timed = startOk && durationOk && std::isfinite(w.timing.start) && std::isfinite(w.timing.duration);
        words.push_back(std::move(w));
    }
    return words;
}

// The best cut of examples sorted by falling score: how many to take and
// the gain; `gains` in the same order.
std::pair<size_t, qsizetype> bestCut(const std::vector<int> &gains)
{
    qsizetype gain = 0;
    qsizetype best = 0;
    size_t bestTaken = 0;
    for (size_t k = 0; k < gains.size(); ++k) {
        gain += gains[k];
        // Only a strictly greater gain moves the cut, so of equal cuts the shortest wins, and
        // gains that never rise above zero give {0, 0}. Gains 1, -1, 1, 1, -1 run to 1, 0, 1, 2, 1
        // and give {4, 2}.
        if (gain > best) {
            best = gain;
            bestTaken = k + 1;
        }
    }
    return {bestTaken, best};
}

} // namespace

// Ids run from 0 without holes, in the order words are first met. align() relies on this, as it
// uses them as indexes into plain vectors.
int SentenceLearner::idOf(const QByteArray &folded)
{
    const auto found = m_ids.constFind(folded);
    if (found != m_ids.cend())
        return *found;
    const int id = int(m_ids.size());
    m_ids.insert(folded, id);
    return id;
}

void SentenceLearner::addFiles(const QString &corrected, const QString &recognised)
{
    const QStringList ctm = TextFile::readLines(recognised);
    QStringList text = TextFile::readLines(corrected);
    if (corrected.endsWith(QStringLiteral(".ctm"), Qt::CaseInsensitive)) {
        // A cased CTM: the words of one file and channel are one line of
        // running text.
        QStringList running;
        QByteArray source;
        for (const CtmWord &w : ctmWords(text, true)) {
            // A new line begins whenever the source differs from that of the word before, so a
            // source that returns after another one starts a second line.
            if (running.isEmpty() || w.source != source)
                running.append(QString());
            else
                running.last() += u' ';
            running.last() += QString::fromUtf8(w.word);
            source = w.source;
        }
        text = running;
    }
    add(text, ctm);
}

// Adds one recording. Each call counts as a file of its own, and learn() forms its folds from
// these file numbers, so the lines of one recording belong in one call.
void SentenceLearner::add(const QStringList &correctedLines, const QStringList &ctmLines)
{
    std::vector<CorrectedWord> corrected;
    for (const QString &line : correctedLines)
        addCorrectedLine(line, corrected);
    const std::vector<CtmWord> ctm = ctmWords(ctmLines);

    std::vector<int> a(ctm.size());
    std::vector<int> b(corrected.size());
    for (size_t i = 0; i < ctm.size(); ++i)
        a[i] = idOf(ctm[i].word);
    for (size_t j = 0; j < corrected.size(); ++j)
        b[j] = idOf(corrected[j].folded);
    const std::vector<qsizetype> match = align(a, b);

    // Examples hold positions in the joined list of all recordings, so the offset is taken before
    // this recording's words are appended.
    const qsizetype base = qsizetype(m_words.size());
    m_summary.recognisedWords += qsizetype(ctm.size());
    for (size_t i = 0; i < ctm.size(); ++i) {
        const bool hasPrevious = i > 0 && ctm[i - 1].source == ctm[i].source;
        const bool hasNext = i + 1 < ctm.size() && ctm[i + 1].source == ctm[i].source;
        // Every recognised word is stored, even one that gives no example, because learn() finds
        // the neighbours of an example at the positions just before and after it.
        m_words.push_back(ctm[i].word);
        m_hasPrevious.push_back(hasPrevious);
        m_hasNext.push_back(hasNext);
        // The first word of a source has no pause or previous word to judge by, and an unmatched
        // word has no corrected counterpart to tell whether it starts a sentence.
        if (!hasPrevious || match[i] < 0)
            continue;
        using Kind = SentenceModel::Kind;
        const CorrectedWord &c = corrected[size_t(match[i])];
        // Zeroed, so that the two keys for the next word stay 0 at the end of a source; learn()
        // skips a key of 0.
        Example e{};
        const QByteArray &w = ctm[i].word;
        const QByteArray &p = ctm[i - 1].word;
        e.keys[0] = SentenceModel::key(Kind::Current, w);
        e.keys[1] = SentenceModel::key(Kind::Previous, p);
        e.keys[3] = SentenceModel::key(Kind::PreviousPair, p, w);
        if (hasNext) {
            e.keys[2] = SentenceModel::key(Kind::Next, ctm[i + 1].word);
            e.keys[4] = SentenceModel::key(Kind::NextPair, w, ctm[i + 1].word);
        }
        e.gap = SentenceStarts::pauseBefore(ctm[i - 1].timing, ctm[i].timing);
        e.start = c.start;
        e.lowerInCorrected = c.lower;
        e.word = base + qsizetype(i);
        e.file = m_files;
        m_examples.push_back(e);
    }
    ++m_files;
}

// Returns for each word of `a` the index of the equal word in `b` it is aligned with, or -1. It
// looks for the fewest edits, but fills only a band of the table around an estimated path.
std::vector<qsizetype> SentenceLearner::align(const std::vector<int> &a, const std::vector<int> &b, qsizetype band)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    std::vector<qsizetype> matched(size_t(n), -1);
    if (n == 0 || m == 0)
        return matched;

    // The band's centre: a line through the words that occur once in each
    // (the longest chain of them in the same order), so that a stretch one
    // side lacks moves the band rather than widening it.
    const int ids = std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end())) + 1;
    std::vector<int> inA(size_t(ids), 0);
    std::vector<int> inB(size_t(ids), 0);
    std::vector<qsizetype> whereB(size_t(ids), -1);
    for (int id : a)
        ++inA[size_t(id)];
    for (qsizetype j = 0; j < m; ++j) {
        ++inB[size_t(b[size_t(j)])];
        whereB[size_t(b[size_t(j)])] = j;
    }
    std::vector<std::pair<qsizetype, qsizetype>> unique;
    for (qsizetype i = 0; i < n; ++i) {
        const int id = a[size_t(i)];
        // whereB holds the last position of a word, which is its only one here because words that
        // repeat on either side are left out.
        if (inA[size_t(id)] == 1 && inB[size_t(id)] == 1)
            unique.emplace_back(i, whereB[size_t(id)]);
    }
    // Longest increasing chain in j (patience sorting).
    std::vector<size_t> tails;
    std::vector<qsizetype> before(unique.size(), -1);
    // tails[l] is the end of the chain of length l + 1 with the smallest j so far, and before[]
    // links each word to its predecessor. For j = 5, 2, 7 the 2 replaces the 5, and the 7 then
    // follows the 2.
    for (size_t u = 0; u < unique.size(); ++u) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), unique[u].second,
                                            [&](size_t t, qsizetype j) { return unique[t].second < j; });
        if (place != tails.begin())
            before[u] = qsizetype(*(place - 1));
        if (place == tails.end())
            tails.push_back(u);
        else
            *place = u;
    }
    // Built from the end backwards and then reversed. The + 1 turns a matched pair of words into
    // the table cell just past it, as row i stands for the first i words.
    std::vector<std::pair<qsizetype, qsizetype>> anchors{{n, m}};
    for (qsizetype u = tails.empty() ? -1 : qsizetype(tails.back()); u >= 0; u = before[size_t(u)])
        anchors.push_back({unique[size_t(u)].first + 1, unique[size_t(u)].second + 1});
    anchors.push_back({0, 0});
    std::reverse(anchors.begin(), anchors.end());
    std::vector<qsizetype> centre(size_t(n + 1));
    for (size_t s = 0; s + 1 < anchors.size(); ++s) {
        const auto [i0, j0] = anchors[s];
        const auto [i1, j1] = anchors[s + 1];
        // Straight line between two anchors, in whole numbers: from (4, 2) to (6, 8) the centres
        // are 2, 5 and 8. Only the last two anchors can share a row, when the last word of `a` is
        // in the chain; that row then takes m, so the band holds the end cell.
        for (qsizetype i = i0; i <= i1; ++i)
            centre[size_t(i)] = i1 == i0 ? j1 : j0 + (j1 - j0) * (i - i0) / (i1 - i0);
    }
    // Neighbouring rows must overlap, so the band is at least the steepest step.
    qsizetype w = band;
    for (qsizetype i = 1; i <= n; ++i)
        w = std::max(w, centre[size_t(i)] - centre[size_t(i - 1)] + 1);
    while (true) {
        // The band would be as wide as a row of m + 1 cells, so nothing is saved. w == m is also
        // the sign by which alignInBand() starts every row at column 0, and it ends this loop.
        if (2 * w + 1 >= m + 1)
            w = m; // the whole table
        bool touched = false;
        matched = alignInBand(a, b, centre, w, &touched);
        // A path along the band's edge may have been kept from a cheaper
        // one outside it: widen and align again.
        if (!touched || w == m)
            return matched;
        // w is at least 1 here, so doubling always gets to the whole table in the end.
        w *= 2;
    }
}

// Fills the edit-distance table inside the band and walks back from its end. Costs are kept for
// two rows only, moves for every cell: 10,000 words with w = 200 take about 4 MB.
std::vector<qsizetype> SentenceLearner::alignInBand(const std::vector<int> &a, const std::vector<int> &b,
                                                    const std::vector<qsizetype> &centre, qsizetype w, bool *touched)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    std::vector<qsizetype> matched(size_t(n), -1);
    const qsizetype width = 2 * w + 1;
    auto first = [&](qsizetype i) { return w == m ? 0 : centre[size_t(i)] - w; };
    // Half the largest int, so that adding 1 to an unreached cell cannot overflow.
    constexpr int infinite = std::numeric_limits<int>::max() / 2;
    // Per cell the move that reached it: 0 diagonal, 1 from above (a word of
    // a alone), 2 from the left (a word of b alone).
    std::vector<unsigned char> moves(size_t((n + 1) * width));
    std::vector<int> previous(size_t(width), infinite);
    std::vector<int> current(size_t(width), infinite);
    for (qsizetype i = 0; i <= n; ++i) {
        const qsizetype f = first(i);
        const qsizetype pf = i > 0 ? first(i - 1) : 0;
        std::fill(current.begin(), current.end(), infinite);
        for (qsizetype k = 0; k < width; ++k) {
            const qsizetype j = f + k;
            if (j < 0 || j > m)
                continue;
            int best = infinite;
            unsigned char move = 0;
            if (i == 0 && j == 0) {
                best = 0;
            } else {
                if (i > 0 && j > 0) {
                    // Rows start at different columns, so a column j of this row sits at j - pf in
                    // the row above; outside the band it counts as unreached.
                    const qsizetype pk = j - 1 - pf;
                    if (pk >= 0 && pk < width && previous[size_t(pk)] < infinite) {
                        best = previous[size_t(pk)] + (a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1);
                        move = 0;
                    }
                }
                if (i > 0) {
                    const qsizetype pk = j - pf;
                    // The strict comparison leaves ties to the diagonal, so two differing words
                    // are paired with each other rather than skipped on both sides.
                    if (pk >= 0 && pk < width && previous[size_t(pk)] + 1 < best) {
                        best = previous[size_t(pk)] + 1;
                        move = 1;
                    }
                }
                if (k > 0 && current[size_t(k - 1)] + 1 < best) {
                    best = current[size_t(k - 1)] + 1;
                    move = 2;
                }
            }
            current[size_t(k)] = best;
            moves[size_t(i * width + k)] = move;
        }
        std::swap(previous, current);
    }
    qsizetype i = n;
    qsizetype j = m;
    while (i > 0 || j > 0) {
        const qsizetype k = j - first(i);
        // The walk stands on the first or last cell of the band while the table goes on beyond it,
        // so a cheaper path may lie outside.
        if ((k == 0 && j > 0) || (k == width - 1 && j < m))
            *touched = true;
        const unsigned char move = moves[size_t(i * width + k)];
        if (i > 0 && j > 0 && move == 0) {
            // A diagonal move over two different words is a substitution and leaves -1, so only
            // equal words are ever reported as matched.
            if (a[size_t(i - 1)] == b[size_t(j - 1)])
                matched[size_t(i - 1)] = j - 1;
            --i;
            --j;
        } else if (i > 0 && (move == 1 || j == 0)) {
            --i;
        } else {
            --j;
        }
    }
    return matched;
}

// Turns the examples gathered so far into a model. It is const but fills m_summary, so calls on
// the same learner must not overlap.
SentenceModel SentenceLearner::learn() const
{
    SentenceModel model;
    model.binEdges = SentenceModel::defaultBinEdges();
    model.binWeights.assign(model.binEdges.size(), 0.0);
    m_summary.examples = qsizetype(m_examples.size());
    m_summary.starts = 0;
    const size_t count = m_examples.size();
    if (count == 0) {
        model.threshold = 0;
        // The weights are all zero here, so the score is the bias of -1, which stays under the
        // threshold of 0: no word is taken for a start.
        model.prior = -1;
        return model;
    }
    // Features met at least twice; 0 is the bias, 1.. the bins.
    std::unordered_map<std::uint64_t, int> seen;
    for (const Example &e : m_examples) {
        m_summary.starts += e.start;
        for (std::uint64_t key : e.keys) {
            if (key)
                ++seen[key];
        }
    }
    const int bins = int(model.binEdges.size());
    std::unordered_map<std::uint64_t, int> index;
    int features = 1 + bins;
    for (const auto &[key, n] : seen) {
        // The numbers follow the map's unspecified order, but the weights do not depend on them,
        // since each example lists its features in the order of its keys.
        if (n >= 2)
            index[key] = features++;
    }
    // The features of all examples lie end to end; those of example x run from starts[x] up to
    // starts[x + 1], which is why starts has one element more than there are examples.
    std::vector<int> flat;
    std::vector<size_t> starts(count + 1);
    for (size_t x = 0; x < count; ++x) {
        starts[x] = flat.size();
        const Example &e = m_examples[x];
        flat.push_back(0);
        // A negative gap gets no bin at all. binOf() has to stay below the number of bins, or its
        // number would run into those of the word features.
        if (e.gap >= 0)
            flat.push_back(1 + SentenceModel::binOf(model.binEdges, e.gap));
        for (std::uint64_t key : e.keys) {
            if (!key)
                continue;
            const auto found = index.find(key);
            if (found != index.end())
                flat.push_back(found->second);
        }
    }
    starts[count] = flat.size();

    // Logistic regression by stochastic gradient descent with AdaGrad's
    // step sizes and a light L2 penalty (the bias free of it). The values
    // are the usual first guesses; none was fitted to any recording.
    constexpr double rate = 0.2;
    constexpr double l2 = 1e-4;
    constexpr int epochs = 8;
    auto train = [&](const std::vector<size_t> &examples) {
        // The examples in one fixed shuffled order (repeatable everywhere),
        // packed so that every epoch reads them straight through.
        std::vector<size_t> order = examples;
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        // A Fisher-Yates shuffle. The shift takes the upper bits of the state, as the low bits of
        // such a generator repeat after short periods.
        for (size_t k = order.size(); k > 1; --k) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            std::swap(order[k - 1], order[size_t((state >> 33) % k)]);
        }
        std::vector<int> packed;
        packed.reserve(order.size() * 8);
        std::vector<size_t> ends;
        ends.reserve(order.size());
        std::vector<char> labels;
        labels.reserve(order.size());
        for (size_t x : order) {
            packed.insert(packed.end(), flat.begin() + qsizetype(starts[x]), flat.begin() + qsizetype(starts[x + 1]));
            ends.push_back(packed.size());
            labels.push_back(m_examples[x].start);
        }
        std::vector<double> w(size_t(features), 0.0);
        std::vector<double> g2(size_t(features), 0.0);
        for (int epoch = 0; epoch < epochs; ++epoch) {
            size_t begin = 0;
            for (size_t e = 0; e < ends.size(); ++e) {
                const size_t end = ends[e];
                // The score is summed up before any weight of this example changes, so every
                // feature gets its step from the same error g.
                double z = 0;
                for (size_t k = begin; k < end; ++k)
                    z += w[size_t(packed[k])];
                const double g = 1 / (1 + std::exp(-z)) - labels[e];
                for (size_t k = begin; k < end; ++k) {
                    const size_t f = size_t(packed[k]);
                    const double grad = g + (f == 0 ? 0 : l2 * w[f]);
                    g2[f] += grad * grad;
                    // Dividing by the root of the squared gradients so far shrinks the steps of
                    // frequent features. At z = 0 with label 1, g is -0.5 and the first step is
                    // 0.2 * 0.5 / 0.5, so each weight of that example rises to 0.2. The tiny
                    // addend avoids 0 / 0.
                    w[f] -= rate * grad / (std::sqrt(g2[f]) + 1e-8);
                }
                begin = end;
            }
        }
        return w;
    };
    auto scoreOf = [&](const std::vector<double> &w, size_t x) {
        double z = 0;
        for (size_t k = starts[x]; k < starts[x + 1]; ++k)
            z += w[size_t(flat[k])];
        return z;
    };

    // Honest scores for the threshold: each example scored by a model
    // learned without its recording (in five folds of recordings; of one
    // recording, five stretches of it).
    const int folds = std::min(5, std::max(m_files, 1));
    std::vector<int> foldOf(count);
    // With seven files, files 0 and 5 share fold 0. With a single file of ten examples, the first
    // two form fold 0, the next two fold 1, and so on.
    for (size_t x = 0; x < count; ++x)
        foldOf[x] = m_files >= 2 ? m_examples[x].file % folds : int(x * 5 / count);
    const int foldCount = m_files >= 2 ? folds : 5;
    std::vector<double> scores(count);
    for (int fold = 0; fold < foldCount; ++fold) {
        std::vector<size_t> in;
        for (size_t x = 0; x < count; ++x) {
            if (foldOf[x] != fold)
                in.push_back(x);
        }
        const std::vector<double> w = train(in);
        for (size_t x = 0; x < count; ++x) {
            // A feature met only in the held-out fold has never been trained and adds 0 to the
            // score.
            if (foldOf[x] == fold)
                scores[x] = scoreOf(w, x);
        }
    }
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return scores[l] > scores[r]; });
    std::vector<int> sortedGains(count);
    for (size_t k = 0; k < count; ++k) {
        const Example &e = m_examples[order[k]];
        // A true start taken counts 1, and a lower-case word wrongly taken costs 1. Any other word
        // in mid-sentence, such as a name with its capital, costs nothing.
        sortedGains[k] = e.start ? 1 : (e.lowerInCorrected ? -1 : 0);
    }
    const auto [taken, gain] = bestCut(sortedGains);
    m_summary.gainOnTraining = gain;
    // With no cut worth taking, the threshold lies above the highest score; with all taken, below
    // the lowest; otherwise halfway between the last score taken and the first left out.
    if (taken == 0)
        model.threshold = scores[order[0]] + 1;
    else if (taken == count)
        model.threshold = scores[order[count - 1]] - 1;
    else
        model.threshold = (scores[order[taken - 1]] + scores[order[taken]]) / 2;

    // The pause rule alone: its best T on the same examples.
    {
        std::vector<size_t> timed;
        for (size_t x = 0; x < count; ++x) {
            if (m_examples[x].gap >= 0)
                timed.push_back(x);
        }
        std::sort(timed.begin(), timed.end(),
                  [&](size_t l, size_t r) { return m_examples[l].gap > m_examples[r].gap; });
        qsizetype gain = 0;
        qsizetype bestPause = 0;
        double t = std::numeric_limits<double>::infinity();
        // Examples with the same gap stand or fall together. Starts at 0.9, 0.5 and 0.3 and a
        // lower-case word at 0.5 give 1 after 0.9, 1 after both at 0.5 and 2 after 0.3, so the
        // threshold is 0.3.
        for (size_t k = 0; k < timed.size(); ++k) {
            gain += (m_examples[timed[k]].start ? 1 : (m_examples[timed[k]].lowerInCorrected ? -1 : 0));
            // A cut only between different gaps.
            const bool last = k + 1 == timed.size()
                || m_examples[timed[k + 1]].gap < m_examples[timed[k]].gap - 1e-9;
            if (last && gain > bestPause) {
                bestPause = gain;
                t = m_examples[timed[k]].gap;
            }
        }
        m_summary.pauseGainOnTraining = bestPause;
        // Rounded to thousandths; when no cut gains anything, a million stands in for infinity, a
        // pause no recording is expected to hold.
        model.pauseThreshold = std::isfinite(t) ? std::round(t * 1000) / 1000 : 1e6;
    }


    // The weights handed out come from all examples, while the threshold stays the one found on
    // held-out scores.
    std::vector<size_t> all(count);
    std::iota(all.begin(), all.end(), size_t(0));
    const std::vector<double> w = train(all);
    model.prior = w[0];
    for (int b = 0; b < bins; ++b)
        model.binWeights[size_t(b)] = w[size_t(1 + b)];
    using Kind = SentenceModel::Kind;
    // Keys cannot be turned back into words, so the words are read again from m_words. The kinds
    // and words must be combined just as add() did, or the lookup misses and the feature is
    // silently left out.
    std::unordered_set<std::uint64_t> written;
    auto feature = [&](Kind kind, const QByteArray &word, const QByteArray &other) {
        const std::uint64_t key = SentenceModel::key(kind, word, other);
        if (written.count(key))
            return;
        // Noted before the lookup, so that each key is handled once whether or not its feature is
        // kept.
        written.insert(key);
        const auto found = index.find(key);
        if (found == index.end())
            return;
        const double weight = w[size_t(found->second)];
        // Weights near zero hardly move a score and are left out, as are words with a blank
        // inside.
        if (std::abs(weight) >= 0.01 && !word.contains(' ') && !other.contains(' '))
            model.features.push_back({kind, word, other, weight});
    };
    // Going through the examples, not the map, gives the features a repeatable order. The word
    // before always exists, since add() makes no example for the first word of a source.
    for (const Example &e : m_examples) {
        const QByteArray &cw = m_words[size_t(e.word)];
        const QByteArray &p = m_words[size_t(e.word - 1)];
        feature(Kind::Current, cw, {});
        feature(Kind::Previous, p, {});
        feature(Kind::PreviousPair, p, cw);
        if (m_hasNext[size_t(e.word)]) {
            const QByteArray &nx = m_words[size_t(e.word + 1)];
            feature(Kind::Next, nx, {});
            feature(Kind::NextPair, cw, nx);
        }
    }
    return model;
}
