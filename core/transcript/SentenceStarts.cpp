#include "SentenceStarts.h"

#include "CtmLine.h"
#include "TextFile.h"
#include "TextLines.h"
#include "VelkaroError.h"

#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
        const std::uint64_t before = h;
        for (char c : word) {
            if (uchar(c) >= 0x80) {
                // Rare in a CTM: the whole word folded by Unicode rules.
                h = before;
                for (char f : SentenceStarts::fold(word))
                    add(uchar(f));
                return;
            }
            add(uchar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        }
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

namespace {

bool asciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The kind a feature line starts with, or null.
const SentenceModel::Kind *featureKind(QByteArrayView name)
{
    using Kind = SentenceModel::Kind;
    static const Kind kinds[] = {Kind::Previous, Kind::Current, Kind::Next, Kind::PreviousPair, Kind::NextPair};
    static const qsizetype sizes[] = {8, 4, 4, 13, 9};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        if (sizes[i] == name.size()
            && std::memcmp(SentenceModel::kindName(kinds[i]), name.data(), size_t(name.size())) == 0)
            return &kinds[i];
    }
    return nullptr;
}

// The number (from 1) of the first line of the file that is not well-formed
// UTF-8, its lines cut as TextLines cuts them; 0 if there is none.
qsizetype lineNotUtf8(const QString &fileName)
{
    const std::shared_ptr<BulkMemory::Block> bytes = TextFile::readBytes(fileName);
    const QByteArrayView all(bytes->data(), qsizetype(bytes->size()));
    qsizetype number = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != '\n' && all[i] != '\r')
            continue;
        if (!all.sliced(start, i - start).isValidUtf8())
            return number;
        // CR LF is one break.
        if (i + 1 < all.size() && all[i] == '\r' && all[i + 1] == '\n')
            ++i;
        start = i + 1;
        ++number;
    }
    return 0;
}

// Reads a model file from its bytes, as the lines of a QString would be read
// (trimmed, split at spaces, numbers as QStringView::toDouble reads them),
// with no string made for a line in the usual case: a model holds tens of
// thousands of lines, and reading them as strings cost a third of a run's
// instructions on a 100,000-line transcript. Sets `model`'s figures and
// hands each feature line to `feature` in the file's order, having first
// told `pairLines` how many lines may hold a pair (so that a table of pairs
// is made at its size once, not grown through every size below it).
template<typename OnPairLines, typename OnFeature>
void readModel(const QString &fileName, SentenceModel &model, OnPairLines &&pairLines, OnFeature &&feature)
{
    using Kind = SentenceModel::Kind;
    qsizetype lineNumber = 0;
    auto bad = [&](const QString &why) {
        return VelkaroError(QStringLiteral("\"%1\" is not a sentence-start model: line %2 %3")
                                .arg(QFileInfo(fileName).absoluteFilePath())
                                .arg(lineNumber)
                                .arg(why));
    };
    TextLines text;
    try {
        text = TextFile::read(fileName);
    } catch (const VelkaroError &error) {
        // A model is UTF-8 text: the line that is not, named as any other
        // fault of a model, rather than the word lists' decoding message.
        if (error.message() != noMappingMessage() || (lineNumber = lineNotUtf8(fileName)) == 0)
            throw;
        throw bad(QStringLiteral("is not UTF-8 text"));
    }
    qsizetype pairs = 0;
    for (qsizetype i = 0; i < text.count(); ++i) {
        const QByteArrayView line = text.utf8At(i);
        pairs += line.startsWith("next-pair") || line.startsWith("previous-pair");
    }
    pairLines(pairs);
    auto toNumber = [&](QByteArrayView field) {
        double v = 0;
        if (CtmLine::plainDecimal(field, &v))
            return v;
        const QString decoded = decodeUtf8(field);
        bool ok = false;
        v = QStringView(decoded).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw bad(QStringLiteral("holds \"%1\" where a number belongs").arg(decoded));
        return v;
    };
    bool sawFormat = false;
    bool sawBins = false;
    bool sawWeights = false;
    QVarLengthArray<QByteArrayView, 16> fields;
    QByteArray retrimmed;
    for (qsizetype i = 0; i < text.count(); ++i) {
        ++lineNumber;
        QByteArrayView line = text.utf8At(i);
        while (!line.isEmpty() && asciiBlank(line.front()))
            line = line.sliced(1);
        while (!line.isEmpty() && asciiBlank(line.back()))
            line.chop(1);
        if (!line.isEmpty() && (uchar(line.front()) >= 0x80 || uchar(line.back()) >= 0x80)) {
            // Perhaps a blank beyond ASCII at an end: trimmed as a string.
            retrimmed = decodeUtf8(line).trimmed().toUtf8();
            line = retrimmed;
        }
        if (line.isEmpty() || line.front() == '#')
            continue;
        if (!sawFormat) {
            if (line != QByteArrayView(formatLine))
                throw bad(QStringLiteral("should say \"%1\"").arg(QLatin1StringView(formatLine)));
            sawFormat = true;
            continue;
        }
        fields.clear();
        const char *const end = line.data() + line.size();
        for (const char *p = line.data(); p != end;) {
            const char *const start = p;
            while (p != end && *p != ' ')
                ++p;
            if (p != start)
                fields.append(QByteArrayView(start, p - start));
            while (p != end && *p == ' ')
                ++p;
        }
        const QByteArrayView name = fields.first();
        auto expect = [&](qsizetype count) {
            if (fields.size() != count)
                throw bad(QStringLiteral("should hold %1 fields for \"%2\"").arg(count).arg(decodeUtf8(name)));
        };
        // Feature lines first: nearly every line is one.
        if (const Kind *kind = featureKind(name)) {
            const bool pair = *kind == Kind::PreviousPair || *kind == Kind::NextPair;
            expect(pair ? 4 : 3);
            feature(*kind, fields[1], pair ? fields[2] : QByteArrayView(), toNumber(fields.back()));
        } else if (name == "threshold") {
            expect(2);
            model.threshold = toNumber(fields[1]);
        } else if (name == "prior") {
            expect(2);
            model.prior = toNumber(fields[1]);
        } else if (name == "pause-threshold") {
            expect(2);
            model.pauseThreshold = toNumber(fields[1]);
        } else if (name == "bins" || name == "bin-weights") {
            std::vector<double> &values = name == "bins" ? model.binEdges : model.binWeights;
            values.clear();
            for (qsizetype f = 1; f < fields.size(); ++f)
                values.push_back(toNumber(fields[f]));
            if (name == "bins") {
                if (values.empty() || !std::is_sorted(values.begin(), values.end()))
                    throw bad(QStringLiteral("should list the bins' edges in rising order"));
                sawBins = true;
            } else {
                sawWeights = true;
            }
        } else {
            throw bad(QStringLiteral("starts with \"%1\", which a model does not hold").arg(decodeUtf8(name)));
        }
    }
    // Lines count from 1: an empty file's first line is empty.
    lineNumber = std::max<qsizetype>(lineNumber, 1);
    if (!sawFormat)
        throw bad(QStringLiteral("should say \"%1\"").arg(QLatin1StringView(formatLine)));
    if (!sawBins || !sawWeights || model.binEdges.size() != model.binWeights.size())
        throw bad(QStringLiteral("ends without as many bin-weights as bins"));
}

} // namespace

SentenceModel SentenceModel::load(const QString &fileName)
{
    SentenceModel model;
    readModel(fileName, model, [](qsizetype) {}, [&model](Kind kind, QByteArrayView word, QByteArrayView other, double weight) {
        model.features.push_back(Feature{kind, word.toByteArray(), other.toByteArray(), weight});
    });
    return model;
}

SentenceStarts SentenceStarts::pauseRule(double seconds)
{
    SentenceStarts rule;
    rule.m_pause = seconds;
    return rule;
}

void SentenceStarts::setFigures(const SentenceModel &model)
{
    m_model = true;
    m_threshold = model.threshold;
    m_prior = model.prior;
    m_binEdges = model.binEdges;
    m_binWeights = model.binWeights;
    m_pauseSteps.clear();
    if (m_binEdges.empty() || m_binWeights.size() != m_binEdges.size())
        return;
    const int steps = pauseReach * pauseSteps;
    std::vector<PauseStep> table(static_cast<size_t>(steps));
    // The bin of a gap with `n` edges at or below it.
    const auto weight = [this](size_t n) { return m_binWeights[n ? n - 1 : 0]; };
    size_t below = 0; // edges at or below the step's start
    for (int i = 0; i < steps; ++i) {
        const double from = double(i) / pauseSteps;
        const double to = double(i + 1) / pauseSteps;
        while (below < m_binEdges.size() && m_binEdges[below] <= from)
            ++below;
        size_t within = below;
        while (within < m_binEdges.size() && m_binEdges[within] < to)
            ++within;
        if (within - below > 1)
            return; // edges too close for the table: binOf throughout
        table[size_t(i)] = within > below
            ? PauseStep{m_binEdges[below], weight(below), weight(below + 1)}
            : PauseStep{std::numeric_limits<double>::infinity(), weight(below), weight(below)};
    }
    m_pauseSteps = std::move(table);
}

void SentenceStarts::addFeature(SentenceModel::Kind kind, QByteArrayView word, QByteArrayView other, double weight)
{
    using Kind = SentenceModel::Kind;
    const std::uint64_t first = wordKey(word);
    WordRecord &w = m_words.insert(first);
    switch (kind) {
    case Kind::Current: w.current += float(weight); break;
    case Kind::Previous: w.previous += float(weight); break;
    case Kind::Next: w.next += float(weight); break;
    case Kind::PreviousPair:
    case Kind::NextPair: {
        const bool previousPair = kind == Kind::PreviousPair;
        w.pairs |= previousPair ? 1 : 4;
        // (Inserting may move the cells: `w` is not used after it.)
        const std::uint64_t second = wordKey(other);
        m_words.insert(second).pairs |= previousPair ? 2 : 8;
        m_pairs.insert(pairKey(kind, first, second)).weight += float(weight);
        break;
    }
    }
}

SentenceStarts SentenceStarts::fromModel(const SentenceModel &model)
{
    SentenceStarts rule;
    rule.setFigures(model);
    for (const SentenceModel::Feature &f : model.features)
        rule.addFeature(f.kind, f.word, f.other, f.weight);
    rule.markKnownWords();
    return rule;
}

SentenceStarts SentenceStarts::fromModelFile(const QString &fileName)
{
    SentenceStarts rule;
    SentenceModel figures;
    readModel(fileName, figures, [&rule](qsizetype pairs) { rule.m_pairs.reserve(size_t(pairs)); },
              [&rule](SentenceModel::Kind kind, QByteArrayView word, QByteArrayView other, double weight) {
                  rule.addFeature(kind, word, other, weight);
              });
    rule.setFigures(figures);
    rule.markKnownWords();
    return rule;
}

QByteArray SentenceStarts::fold(QByteArrayView word)
{
    return QString::fromUtf8(word).toLower().toUtf8();
}

template<typename Record>
Record &SentenceStarts::Table<Record>::insert(std::uint64_t key)
{
    // At most three quarters full, so that a search ends soon; grown as the
    // model is read, so that it is only as large as its distinct keys need.
    // (Each spelling is looked up once, so longer searches cost little.)
    if (4 * (used + 1) > 3 * cells.size()) {
        BulkMemory::Vector<Record> old(std::max<size_t>(16, 2 * cells.size()));
        old.swap(cells);
        mask = cells.size() - 1;
        for (const Record &r : old) {
            if (r.key)
                slot(r.key) = r;
        }
    }
    Record &r = slot(key);
    if (r.key == 0) {
        r.key = key;
        ++used;
    }
    return r;
}

template<typename Record>
void SentenceStarts::Table<Record>::reserve(size_t keys)
{
    if (used == 0 && 4 * keys > 3 * cells.size()) {
        size_t size = 16;
        while (4 * keys > 3 * size)
            size *= 2;
        cells.assign(size, Record());
        mask = size - 1;
    }
}

template<typename Record>
Record &SentenceStarts::Table<Record>::slot(std::uint64_t key)
{
    size_t i = size_t(key) & mask;
    while (cells[i].key != key && cells[i].key != 0)
        i = (i + 1) & mask;
    return cells[i];
}

void SentenceStarts::markKnownWords()
{
    // Sixteen bits a word (at least 4,096): a word it does not know passes
    // for one it knows about once in sixteen.
    size_t bits = 4096;
    while (bits < 16 * m_words.used)
        bits *= 2;
    m_knownBits.assign(bits / 64, 0);
    m_knownBitMask = bits - 1;
    for (const WordRecord &r : m_words.cells) {
        if (r.key) {
            const size_t bit = knownBit(r.key) & m_knownBitMask;
            m_knownBits[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    }
}

SentenceStarts::Entry SentenceStarts::entryOf(QByteArrayView word) const
{
    // The pause rule knows no word: nothing to hash.
    if (m_knownBits.empty())
        return Entry{-1};
    const std::uint64_t key = wordKey(word);
    const size_t bit = knownBit(key) & m_knownBitMask;
    if (!((m_knownBits[bit / 64] >> (bit % 64)) & 1))
        return Entry{-1};
    const WordRecord *const record = m_words.find(key);
    return Entry{record ? std::int32_t(record - m_words.cells.data()) : -1};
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
