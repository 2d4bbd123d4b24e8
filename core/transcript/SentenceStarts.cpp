#include "SentenceStarts.h"

#include "TextFile.h"
#include "VelkaroError.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *formatLine = "velkaro-sentence-model 1";

struct Hasher
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void add(uchar byte)
    {
        h ^= byte;
        h *= 0x100000001b3ULL;
    }
    void addFolded(QByteArrayView word)
    {
        for (char c : word) {
            if (uchar(c) >= 0x80) {
                // Rare in a CTM: fold the whole word by Unicode rules.
                for (char f : SentenceStarts::fold(word))
                    add(uchar(f));
                return;
            }
        }
        for (char c : word)
            add(uchar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    }
    std::uint64_t done() const
    {
        // A finaliser, so that the table's low bits vary.
        std::uint64_t x = h;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return x;
    }
};

} // namespace

const std::vector<double> &SentenceModel::defaultBinEdges()
{
    static const std::vector<double> edges{0.0, 0.01, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1.0, 1.3, 2.0, 3.0};
    return edges;
}

std::uint64_t SentenceModel::key(Kind kind, QByteArrayView word, QByteArrayView other)
{
    Hasher h;
    h.add(uchar(kind));
    h.addFolded(word);
    if (kind == Kind::PreviousPair || kind == Kind::NextPair) {
        h.add(0x1f);
        h.addFolded(other);
    }
    return h.done();
}

int SentenceModel::binOf(const std::vector<double> &edges, double gap)
{
    // Times in a CTM have a few decimals; a gap a rounding error short of an
    // edge belongs above it.
    const auto above = std::upper_bound(edges.begin(), edges.end(), gap + 1e-9);
    return std::max(0, int(above - edges.begin()) - 1);
}

const char *SentenceModel::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Previous: return "previous";
    case Kind::Current: return "word";
    case Kind::Next: return "next";
    case Kind::PreviousPair: return "previous-pair";
    case Kind::NextPair: return "next-pair";
    }
    return "";
}

QStringList SentenceModel::lines() const
{
    QStringList out;
    out << QString::fromLatin1(formatLine)
        << QStringLiteral("# Where a sentence starts in a lower-case CTM, learned by velkaro-cli learn --sentence-model.")
        << QStringLiteral("# A word's score is the prior, plus the weight of the bin of the pause before it, plus the")
        << QStringLiteral("# weights of the feature lines that match it; a sentence starts where the score reaches the")
        << QStringLiteral("# threshold, and at the first word of each file and channel. Bins: the gap from the previous")
        << QStringLiteral("# word's end in seconds, bin i from edge i up to edge i + 1 (overlapping or unordered times:")
        << QStringLiteral("# a gap of 0); no bin when a time is not a number. Feature lines, words in lower case:")
        << QStringLiteral("#   word W WEIGHT             the word is W")
        << QStringLiteral("#   previous P WEIGHT         the word before it is P")
        << QStringLiteral("#   next N WEIGHT             the word after it is N")
        << QStringLiteral("#   previous-pair P W WEIGHT  the word before it is P and the word is W")
        << QStringLiteral("#   next-pair W N WEIGHT      the word is W and the word after it is N")
        << QStringLiteral("# pause-threshold is the best T of the pause rule alone on the same transcripts (velkaro-cli")
        << QStringLiteral("# --sentence-starts --pause T); the model does not use it. Lines starting with # are comments.");
    auto number = [](double v) { return QString::number(v, 'g', 6); };
    out << QStringLiteral("threshold %1").arg(number(threshold));
    out << QStringLiteral("prior %1").arg(number(prior));
    out << QStringLiteral("pause-threshold %1").arg(number(pauseThreshold));
    QStringList edges;
    QStringList weights;
    for (double e : binEdges)
        edges << number(e);
    for (double w : binWeights)
        weights << number(w);
    out << QStringLiteral("bins %1").arg(edges.join(u' '));
    out << QStringLiteral("bin-weights %1").arg(weights.join(u' '));
    for (const Feature &f : features) {
        QString line = QString::fromLatin1(kindName(f.kind)) + u' ' + QString::fromUtf8(f.word);
        if (f.kind == Kind::PreviousPair || f.kind == Kind::NextPair)
            line += u' ' + QString::fromUtf8(f.other);
        out << line + u' ' + number(f.weight);
    }
    return out;
}

void SentenceModel::save(const QString &fileName) const
{
    TextFile::write(fileName, lines(), TextFile::Format{false, false});
}

SentenceModel SentenceModel::load(const QString &fileName)
{
    const QStringList text = TextFile::readLines(fileName);
    SentenceModel model;
    qsizetype lineNumber = 0;
    auto bad = [&](const QString &why) {
        return VelkaroError(QStringLiteral("\"%1\" is not a sentence-start model: line %2 %3")
                                .arg(QFileInfo(fileName).absoluteFilePath())
                                .arg(lineNumber)
                                .arg(why));
    };
    auto toNumber = [&](QStringView field) {
        bool ok = false;
        const double v = field.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw bad(QStringLiteral("holds \"%1\" where a number belongs").arg(field));
        return v;
    };
    bool sawFormat = false;
    bool sawBins = false;
    bool sawWeights = false;
    for (const QString &line : text) {
        ++lineNumber;
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (!sawFormat) {
            if (trimmed != QLatin1StringView(formatLine))
                throw bad(QStringLiteral("should say \"%1\"").arg(QLatin1StringView(formatLine)));
            sawFormat = true;
            continue;
        }
        const QList<QStringView> fields = trimmed.split(u' ', Qt::SkipEmptyParts);
        const QStringView name = fields.first();
        auto expect = [&](qsizetype count) {
            if (fields.size() != count)
                throw bad(QStringLiteral("should hold %1 fields for \"%2\"").arg(count).arg(name));
        };
        if (name == u"threshold") {
            expect(2);
            model.threshold = toNumber(fields[1]);
        } else if (name == u"prior") {
            expect(2);
            model.prior = toNumber(fields[1]);
        } else if (name == u"pause-threshold") {
            expect(2);
            model.pauseThreshold = toNumber(fields[1]);
        } else if (name == u"bins" || name == u"bin-weights") {
            std::vector<double> &values = name == u"bins" ? model.binEdges : model.binWeights;
            values.clear();
            for (qsizetype i = 1; i < fields.size(); ++i)
                values.push_back(toNumber(fields[i]));
            if (name == u"bins") {
                if (values.empty() || !std::is_sorted(values.begin(), values.end()))
                    throw bad(QStringLiteral("should list the bins' edges in rising order"));
                sawBins = true;
            } else {
                sawWeights = true;
            }
        } else {
            Feature f{Kind::Current, {}, {}, 0};
            static const Kind kinds[] = {Kind::Previous, Kind::Current, Kind::Next, Kind::PreviousPair,
                                         Kind::NextPair};
            const Kind *kind = std::find_if(std::begin(kinds), std::end(kinds),
                                            [&](Kind k) { return name == QLatin1StringView(kindName(k)); });
            if (kind == std::end(kinds))
                throw bad(QStringLiteral("starts with \"%1\", which a model does not hold").arg(name));
            f.kind = *kind;
            const bool pair = f.kind == Kind::PreviousPair || f.kind == Kind::NextPair;
            expect(pair ? 4 : 3);
            f.word = fields[1].toUtf8();
            if (pair)
                f.other = fields[2].toUtf8();
            f.weight = toNumber(fields.back());
            model.features.push_back(std::move(f));
        }
    }
    if (!sawFormat)
        throw bad(QStringLiteral("should say \"%1\"").arg(QLatin1StringView(formatLine)));
    if (!sawBins || !sawWeights || model.binEdges.size() != model.binWeights.size())
        throw bad(QStringLiteral("ends without as many bin-weights as bins"));
    return model;
}

SentenceStarts SentenceStarts::pauseRule(double seconds)
{
    SentenceStarts rule;
    rule.m_pause = seconds;
    return rule;
}

SentenceStarts SentenceStarts::fromModel(const SentenceModel &model)
{
    SentenceStarts rule;
    rule.m_model = true;
    rule.m_threshold = model.threshold;
    rule.m_prior = model.prior;
    rule.m_binEdges = model.binEdges;
    rule.m_binWeights = model.binWeights;
    using Kind = SentenceModel::Kind;
    // Sized by the distinct words, so that the table stays small enough to
    // stay in cache.
    QSet<std::uint64_t> distinct;
    size_t pairs = 0;
    for (const SentenceModel::Feature &f : model.features) {
        distinct.insert(wordKey(f.word));
        if (f.kind == Kind::PreviousPair || f.kind == Kind::NextPair) {
            distinct.insert(wordKey(f.other));
            ++pairs;
        }
    }
    auto size = [](size_t n) {
        size_t cells = 16;
        while (cells < 2 * n)
            cells *= 2;
        return cells;
    };
    rule.m_words.cells.assign(size(size_t(distinct.size())), WordRecord());
    rule.m_words.mask = rule.m_words.cells.size() - 1;
    rule.m_pairs.cells.assign(size(pairs), PairRecord());
    rule.m_pairs.mask = rule.m_pairs.cells.size() - 1;
    for (const SentenceModel::Feature &f : model.features) {
        const std::uint64_t first = wordKey(f.word);
        WordRecord &w = rule.m_words.insert(first);
        switch (f.kind) {
        case Kind::Current: w.current += float(f.weight); break;
        case Kind::Previous: w.previous += float(f.weight); break;
        case Kind::Next: w.next += float(f.weight); break;
        case Kind::PreviousPair:
        case Kind::NextPair: {
            const std::uint64_t second = wordKey(f.other);
            const bool previousPair = f.kind == Kind::PreviousPair;
            w.pairs |= previousPair ? 1 : 4;
            rule.m_words.insert(second).pairs |= previousPair ? 2 : 8;
            rule.m_pairs.insert(pairKey(f.kind, first, second)).weight += float(f.weight);
            break;
        }
        }
    }
    return rule;
}

QByteArray SentenceStarts::fold(QByteArrayView word)
{
    return QString::fromUtf8(word).toLower().toUtf8();
}

template<typename Record>
const Record *SentenceStarts::Table<Record>::find(std::uint64_t key) const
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

template<typename Record>
Record &SentenceStarts::Table<Record>::insert(std::uint64_t key)
{
    size_t i = size_t(key) & mask;
    while (cells[i].key != key && cells[i].key != 0)
        i = (i + 1) & mask;
    cells[i].key = key;
    return cells[i];
}

SentenceStarts::Entry SentenceStarts::entryOf(QByteArrayView word) const
{
    const std::uint64_t key = wordKey(word);
    return Entry{key, m_words.find(key)};
}

std::uint64_t SentenceStarts::wordKey(QByteArrayView word)
{
    Hasher h;
    h.addFolded(word);
    // 0 marks an empty slot.
    return std::max<std::uint64_t>(h.done(), 1);
}

std::uint64_t SentenceStarts::pairKey(SentenceModel::Kind kind, std::uint64_t first, std::uint64_t second)
{
    std::uint64_t x = first * 0x9E3779B97F4A7C15ULL ^ (second + 0x632BE59BD9B4E019ULL + (first << 6) + (first >> 2));
    x ^= std::uint64_t(kind) << 56;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return std::max<std::uint64_t>(x, 1);
}

double SentenceStarts::pauseBefore(const Word &previous, const Word &word)
{
    if (!previous.timed || !word.timed)
        return -1;
    if (word.start < previous.start)
        return 0;
    return std::max(0.0, word.start - (previous.start + previous.duration));
}

double SentenceStarts::score(const Word *previous, const Word &word, const Word *next) const
{
    const double gap = previous ? pauseBefore(*previous, word) : -1;
    if (!m_model)
        return gap < 0 ? -1 : gap - m_pause + 1e-9;
    using Kind = SentenceModel::Kind;
    double sum = m_prior;
    if (gap >= 0)
        sum += m_binWeights[size_t(SentenceModel::binOf(m_binEdges, gap))];
    const Entry here = word.entry.key ? word.entry : entryOf(word.text);
    const auto *current = static_cast<const WordRecord *>(here.record);
    if (current)
        sum += current->current;
    if (previous) {
        const Entry before = previous->entry.key ? previous->entry : entryOf(previous->text);
        if (const auto *p = static_cast<const WordRecord *>(before.record)) {
            sum += p->previous;
            if ((p->pairs & 1) && current && (current->pairs & 2)) {
                if (const PairRecord *pair = m_pairs.find(pairKey(Kind::PreviousPair, before.key, here.key)))
                    sum += pair->weight;
            }
        }
    }
    if (next) {
        const Entry after = next->entry.key ? next->entry : entryOf(next->text);
        if (const auto *n = static_cast<const WordRecord *>(after.record)) {
            sum += n->next;
            if ((n->pairs & 8) && current && (current->pairs & 4)) {
                if (const PairRecord *pair = m_pairs.find(pairKey(Kind::NextPair, here.key, after.key)))
                    sum += pair->weight;
            }
        }
    }
    return sum - m_threshold;
}

bool SentenceStarts::startsSentence(const Word *previous, const Word &word, const Word *next) const
{
    return !previous || score(previous, word, next) >= 0;
}
