/*
 * Learns from pairs of a corrected text and a recognised transcript which recognised words start a
 * sentence. Both sides become ids of folded words and are aligned by edit distance; a recognised
 * word that meets an equal corrected word, and has a word before it in its own file and channel,
 * becomes an example with its neighbours and pause as features. learn() then counts the features,
 * tries a fixed set of smoothings and scales, and writes the best as weights and a threshold.
 * Examples pile up over the calls of addFiles and add, so learn() comes after them.
 */
#include "SentenceLearner.h"

#include "TextFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

// As CapitalsLearner reads a corrected line: tokens between blanks, less
// the punctuation around them; tags such as <inaudible> are no words.
QStringView withoutPunctuation(QStringView token)
{
    // Only the ends are trimmed: "don't," becomes "don't". A token without a letter or digit
    // shrinks to an empty view, which addCorrectedLine takes as no word.
    qsizetype start = 0;
    qsizetype end = token.size();
    while (start < end && !token.at(start).isLetterOrNumber())
        ++start;
    while (end > start && !token.at(end - 1).isLetterOrNumber())
        --end;
    return token.sliced(start, end - start);
}

bool endsSentence(QStringView token)
{
    // Closing quotes and brackets may follow the full stop, so they come off first: done.") loses
    // the bracket, then the quote, and the stop decides. A token of closers alone ends empty and
    // answers false.
    static const QStringView closers = u")]}\"'\u201D\u2019";
    while (!token.isEmpty() && closers.contains(token.back()))
        token.chop(1);
    return !token.isEmpty() && QStringView(u".?!\u2026").contains(token.back());
}

bool isTag(QStringView token)
{
    // A mark behind the tag does not make it a word: "<inaudible>." is still a tag. The length
    // test keeps a bare "<>" out.
    while (!token.isEmpty() && QStringView(u".,?!;:\u2026").contains(token.back()))
        token.chop(1);
    return token.size() > 2 && token.front() == u'<' && token.back() == u'>';
}

struct CorrectedWord
{
    // Folded so that it gets the same id as the recognised word it is aligned with, whatever its
    // capitals.
    QByteArray folded;
    // First word of its line, or the next word after a piece that ends a sentence.
    bool start;
    bool lower; // its first letter is a lower-case one
};

void addCorrectedLine(QStringView line, std::vector<CorrectedWord> &out)
{
    // Each line opens a new sentence, whatever ended the line before it.
    bool atStart = true;
    for (QStringView token : line.split(u' ', Qt::SkipEmptyParts)) {
        for (QStringView piece : token.split(u'\t', Qt::SkipEmptyParts)) {
            const bool ends = endsSentence(piece);
            const QStringView text = withoutPunctuation(piece);
            if (text.isEmpty() || isTag(piece)) {
                // A skipped piece gives no word but its mark still counts: in "yes <noise>. no"
                // the word "no" is a start. Without a mark it leaves the flag alone, so the first
                // real word after a tag at the start of a line is still a start.
                atStart = atStart || ends;
                continue;
            }
            // The first letter, not the first character, since a digit may come first: "3d" counts
            // as lower case. A word of digits alone has no letter and counts as not lower.
            const auto letter = std::find_if(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
            out.push_back({text.toString().toLower().toUtf8(), atStart, letter != text.end() && letter->isLower()});
            atStart = ends;
        }
    }
}

struct CtmWord
{
    QByteArray source; // fields 0 and 1
    // Folded, unless ctmWords was asked for the words as cased.
    QByteArray word;
    SentenceStarts::Word timing;
};

// Comments and lines of fewer than five fields are dropped without an error, so a position in the
// result is not a line number. Two dropped lines apart or none, words next to each other in the
// result count as neighbours.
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
        if (fields.size() < 5)
            continue;
        CtmWord w;
        // The NUL keeps the two fields apart: "ab" with "c" and "a" with "bc" would otherwise be
        // one source.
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

double logit(double p)
{
    // Finite only for p strictly between 0 and 1.
    return std::log(p / (1 - p));
}

// How many examples with some feature were sentence starts and how many were not. Doubles, as they
// go straight into the smoothed ratios.
struct Counts
{
    double starts = 0;
    double others = 0;
};

// The best cut of examples sorted by falling score: how many to take and
// the gain; `gains` in the same order.
std::pair<size_t, qsizetype> bestCut(const std::vector<int> &gains)
{
    qsizetype gain = 0;
    qsizetype best = 0;
    size_t bestTaken = 0;
    for (size_t k = 0; k < gains.size(); ++k) {
        gain += gains[k];
        // Strictly better only, so of equal cuts the shortest wins, and when no cut gains the
        // answer is {0, 0}. Gains of 1, -1, 1, 1, -1 run up to 1, 0, 1, 2, 1 and give {4, 2}.
        if (gain > best) {
            best = gain;
            bestTaken = k + 1;
        }
    }
    return {bestTaken, best};
}

} // namespace

// Ids count up from 0 in the order the words are met and are shared by both sides of every pair,
// so align() can compare ints instead of texts.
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
            // A change of source starts a new line, and addCorrectedLine takes the first word of a
            // line as a sentence start. The words are read cased here, because their capitals and
            // punctuation are what is learned from.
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
    // Per recognised word the index of the equal corrected word, or -1.
    const std::vector<qsizetype> match = align(a, b);

    // m_words runs on over all pairs added; base turns a position in this transcript into one in
    // m_words.
    const qsizetype base = qsizetype(m_words.size());
    m_summary.recognisedWords += qsizetype(ctm.size());
    for (size_t i = 0; i < ctm.size(); ++i) {
        const bool hasPrevious = i > 0 && ctm[i - 1].source == ctm[i].source;
        const bool hasNext = i + 1 < ctm.size() && ctm[i + 1].source == ctm[i].source;
        // Kept for every recognised word, also one that gives no example: learn() finds the
        // neighbours of an example at the positions next to its own.
        m_words.push_back(ctm[i].word);
        m_hasPrevious.push_back(hasPrevious);
        m_hasNext.push_back(hasNext);
        // Without a corrected word there is no answer to learn from, and the first word of a
        // source has no previous word, which learn() relies on when it reads position e.word - 1.
        if (!hasPrevious || match[i] < 0)
            continue;
        using Kind = SentenceModel::Kind;
        const CorrectedWord &c = corrected[size_t(match[i])];
        // Zeroed, so that the two keys of a missing next word stay 0, which learn() takes as no
        // feature.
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
        // learn() uses the gap only when it is 0 or more; a negative one counts as no known pause.
        e.gap = SentenceStarts::pauseBefore(ctm[i - 1].timing, ctm[i].timing);
        e.start = c.start;
        e.lowerInCorrected = c.lower;
        e.word = base + qsizetype(i);
        m_examples.push_back(e);
    }
}

std::vector<qsizetype> SentenceLearner::align(const std::vector<int> &a, const std::vector<int> &b, qsizetype band)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    std::vector<qsizetype> matched(size_t(n), -1);
    // Leaves every word unmatched, and keeps the division by n below from dividing by zero.
    if (n == 0 || m == 0)
        return matched;
    // Row i covers columns centre(i) - w .. centre(i) + w; neighbouring
    // rows must overlap, so the band is at least the slope.
    qsizetype w = std::max<qsizetype>(band, m / n + 2);
    // A band as wide as the table gains nothing. With w = m each row covers all columns 0 to m,
    // wherever its centre lies.
    if (2 * w + 1 >= m + 1)
        w = m; // the whole table
    const qsizetype width = 2 * w + 1;
    // The column of a row's leftmost cell, which may be below 0. With n = 100, m = 200 and w = 10,
    // row 50 covers columns 90 to 110.
    auto first = [&](qsizetype i) { return qsizetype(double(i) * double(m) / double(n)) - w; };
    // Half the largest int, so that adding 1 to an unreachable cell cannot overflow.
    constexpr int infinite = std::numeric_limits<int>::max() / 2;
    // Per cell the move that reached it: 0 diagonal, 1 from above (a word of
    // a alone), 2 from the left (a word of b alone).
    std::vector<unsigned char> moves(size_t((n + 1) * width));
    // Only two rows of costs are kept; the way back needs just the moves, one byte a cell.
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
                    // The rows start at different columns, so a column has to be turned into the
                    // previous row's own index; outside that row's band it counts as unreachable.
                    const qsizetype pk = j - 1 - pf;
                    if (pk >= 0 && pk < width && previous[size_t(pk)] < infinite) {
                        // A pair of unequal words costs 1, as does a word left alone on either
                        // side. The other moves must be strictly cheaper, so on a tie the diagonal
                        // stays.
                        best = previous[size_t(pk)] + (a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1);
                        move = 0;
                    }
                }
                if (i > 0) {
                    const qsizetype pk = j - pf;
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
    // Back from the last cell, which lies in the band since first(n) is m - w. Each step lowers i,
    // j or both, and at an edge of the table only the move along it is taken, so neither falls
    // below 0.
    qsizetype i = n;
    qsizetype j = m;
    while (i > 0 || j > 0) {
        const unsigned char move = moves[size_t(i * width + (j - first(i)))];
        if (i > 0 && j > 0 && move == 0) {
            // The diagonal also stands for one word put in place of another; such a word stays at
            // -1.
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

SentenceModel SentenceLearner::learn() const
{
    SentenceModel model;
    model.binEdges = SentenceModel::defaultBinEdges();
    model.binWeights.assign(model.binEdges.size(), 0.0);
    m_summary.examples = qsizetype(m_examples.size());
    m_summary.starts = 0;
    // With no examples the model has zero weights, and a prior of -1 lies below the threshold of
    // 0: nothing scores as a start.
    if (m_examples.empty()) {
        model.threshold = 0;
        model.prior = -1;
        return model;
    }

    std::unordered_map<std::uint64_t, Counts> counts;
    std::vector<Counts> bins(model.binEdges.size());
    double starts = 0;
    for (const Example &e : m_examples) {
        starts += e.start;
        for (std::uint64_t key : e.keys) {
            if (key)
                (e.start ? counts[key].starts : counts[key].others) += 1;
        }
        if (e.gap >= 0)
            (e.start ? bins[size_t(SentenceModel::binOf(model.binEdges, e.gap))].starts
                     : bins[size_t(SentenceModel::binOf(model.binEdges, e.gap))].others) += 1;
    }
    m_summary.starts = qsizetype(starts);
    const double all = double(m_examples.size());
    // Never 0 or 1, so that the logit is finite.
    const double prior = (starts + 0.5) / (all + 1);
    // 10 starts among 100 examples give a prior of 10.5 / 101, about 0.104, and a logit of about
    // -2.15. The weights below are measured against it, so a feature that is a start as often as
    // the average weighs about nothing.
    const double priorLogit = logit(prior);

    // Each example's features' counts, looked up once for the whole search.
    const size_t count = m_examples.size();
    // Six slots an example: the five keys in their order, then the pause's bin; null where the
    // feature is missing. The pointers hold because neither counts nor bins gains an element from
    // here on.
    std::vector<const Counts *> found(count * 6, nullptr);
    for (size_t x = 0; x < count; ++x) {
        const Example &e = m_examples[x];
        for (int f = 0; f < 5; ++f)
            found[x * 6 + size_t(f)] = e.keys[f] ? &counts.at(e.keys[f]) : nullptr;
        if (e.gap >= 0)
            found[x * 6 + 5] = &bins[size_t(SentenceModel::binOf(model.binEdges, e.gap))];
    }
    // The log odds of a start given the feature, less those of the prior. Smoothing adds that many
    // imagined examples at the prior's rate, so rare features weigh little. With prior 0.1,
    // smoothing 4, 3 starts and 1 other: log(3.4 / 4.6) + 2.2, about 1.9.
    auto weight = [&](double s, double o, double smoothing) {
        if (s + o < 1)
            return 0.0;
        return std::log((s + smoothing * prior) / (o + smoothing * (1 - prior))) - priorLogit;
    };
    // What a capital on each example would bring: 1 for a true start, -1 for a word the corrected
    // text writes in lower case, 0 for one that has its capital there anyway, such as a name.
    std::vector<int> gainOf(count);
    for (size_t x = 0; x < count; ++x)
        gainOf[x] = m_examples[x].start ? 1 : (m_examples[x].lowerInCorrected ? -1 : 0);

    struct Choice
    {
        // `words` scales the three single-word features, `pairs` the two pair features; the pause
        // always counts in full.
        double smoothing, words, pairs;
    };
    const Choice choices[] = {{4, 1, 1}, {4, 1, 0.5}, {4, 0.5, 0.5}, {4, 1, 0}, {16, 1, 1}, {16, 1, 0.5},
                              {16, 0.5, 0.5}, {16, 1, 0}, {64, 1, 1}, {64, 1, 0.5}};
    Choice best = choices[0];
    // Below any gain bestCut can return, so the first choice is taken even when it gains nothing.
    // On equal gains the earlier choice stays.
    qsizetype bestGain = -1;
    double bestThreshold = 0;
    std::vector<double> scores(count);
    std::vector<size_t> order(count);
    std::vector<int> sortedGains(count);
    for (const Choice &choice : choices) {
        for (size_t x = 0; x < count; ++x) {
            const bool start = m_examples[x].start;
            double sum = priorLogit;
            for (int f = 0; f < 6; ++f) {
                const Counts *c = found[x * 6 + size_t(f)];
                if (!c)
                    continue;
                // The example's own count taken out.
                const double s = c->starts - (start ? 1 : 0);
                const double o = c->others - (start ? 0 : 1);
                // Slots 0 to 2 hold single words, 3 and 4 pairs, 5 the pause. A feature met in
                // this example alone now has no counts left and weighs 0, so an example cannot
                // vouch for itself.
                const double scale = f == 5 ? 1 : (f < 3 ? choice.words : choice.pairs);
                if (scale != 0)
                    sum += scale * weight(s, o, choice.smoothing);
            }
            scores[x] = sum;
        }
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return scores[l] > scores[r]; });
        for (size_t k = 0; k < count; ++k)
            sortedGains[k] = gainOf[order[k]];
        const auto [taken, gain] = bestCut(sortedGains);
        if (gain > bestGain) {
            bestGain = gain;
            best = choice;
            // Taking none puts the threshold above the highest score, taking all below the lowest;
            // otherwise it lies midway between the last taken and the first left, so 1.2 and 0.6
            // give 0.9.
            if (taken == 0)
                bestThreshold = scores[order[0]] + 1;
            else if (taken == count)
                bestThreshold = scores[order[count - 1]] - 1;
            else
                bestThreshold = (scores[order[taken - 1]] + scores[order[taken]]) / 2;
        }
    }
    m_summary.gainOnTraining = bestGain;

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
        for (size_t k = 0; k < timed.size(); ++k) {
            gain += gainOf[timed[k]];
            // A cut only between different gaps.
            const bool last = k + 1 == timed.size()
                || m_examples[timed[k + 1]].gap < m_examples[timed[k]].gap - 1e-9;
            // Words with equal pauses fall on the same side of T. Gaps 0.8, 0.5, 0.5, 0.3 with
            // gains 1, 1, -1, 1 run up to 1, 2, 1, 2; the 2 between the equal gaps is passed over,
            // and T becomes 0.3.
            if (last && gain > bestPause) {
                bestPause = gain;
                t = m_examples[timed[k]].gap;
            }
        }
        m_summary.pauseGainOnTraining = bestPause;
        // Rounded to thousandths. If no cut gains, t is still infinite and a finite 1e6 takes its
        // place.
        model.pauseThreshold = std::isfinite(t) ? std::round(t * 1000) / 1000 : 1e6;
    }

    model.prior = priorLogit;
    model.threshold = bestThreshold;
    // The final weights use the full counts; an example's own count was taken out only to judge
    // the choices.
    for (size_t b = 0; b < bins.size(); ++b)
        model.binWeights[b] = weight(bins[b].starts, bins[b].others, best.smoothing);
    // The features met at least twice, each written once, in the order met.
    using Kind = SentenceModel::Kind;
    std::unordered_set<std::uint64_t> written;
    auto feature = [&](Kind kind, const QByteArray &word, const QByteArray &other, double scale) {
        const std::uint64_t key = SentenceModel::key(kind, word, other);
        if (scale == 0 || written.count(key))
            return;
        // Marked before the tests below, so that a feature turned down once is not weighed again
        // at each later example.
        written.insert(key);
        // at() finds the key because the loop below names the same kinds and words that add() made
        // the keys from; a change to one must be made to the other.
        const Counts &c = counts.at(key);
        if (c.starts + c.others < 2)
            return;
        const double w = scale * weight(c.starts, c.others, best.smoothing);
        // Weights under 0.01 either way hardly move a score and are left out.
        if (std::abs(w) >= 0.01 && !word.contains(' ') && !other.contains(' '))
            model.features.push_back({kind, word, other, w});
    };
    for (const Example &e : m_examples) {
        const QByteArray &w = m_words[size_t(e.word)];
        const QByteArray &p = m_words[size_t(e.word - 1)];
        feature(Kind::Current, w, {}, best.words);
        feature(Kind::Previous, p, {}, best.words);
        feature(Kind::PreviousPair, p, w, best.pairs);
        // Without this test the first word of another file or channel, or a position past the end,
        // would be read as the next word.
        if (m_hasNext[size_t(e.word)]) {
            const QByteArray &nx = m_words[size_t(e.word + 1)];
            feature(Kind::Next, nx, {}, best.words);
            feature(Kind::NextPair, w, nx, best.pairs);
        }
    }
    return model;
}
