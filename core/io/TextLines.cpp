#include "TextLines.h"

#include "VelkaroError.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using Lines = BulkMemory::Vector<QByteArrayView>;

// The length of the well-formed UTF-8 sequence that starts with the
// non-ASCII byte at p, or 0 when it is not one: no stray continuation byte,
// no overlong form, no surrogate, nothing above U+10FFFF, no FE or FF.
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    auto continuation = [&](qsizetype i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b == 0xE0)
        return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
        return continuation(1) && continuation(2) ? 3 : 0;
    if (b == 0xED)
        return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (b == 0xF0)
        return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3)
        return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (b == 0xF4)
        return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
}

// Checks that [begin, end) is well-formed UTF-8 and cuts it into lines at CR
// LF, LF or CR in one pass. CR and LF never occur inside a multi-byte
// sequence, so cutting the bytes is cutting the text. Sixty-four bytes at a
// time are classified into bit masks, and the lines are found by counting
// bits; the bytes left at the end go one by one.
bool cutLines(const char *begin, const char *end, Lines &lines)
{
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    const unsigned char *lineStart = p;
    auto addLine = [&](const unsigned char *lineEnd) {
        lines.emplace_back(reinterpret_cast<const char *>(lineStart), qsizetype(lineEnd - lineStart));
    };
    auto step = [&]() {
        const unsigned char c = *p;
        if (c == '\n' || c == '\r') {
            addLine(p);
            // CR LF is one break; LF CR is two.
            if (c == '\r' && p + 1 < stop && p[1] == '\n')
                ++p;
            lineStart = ++p;
        } else if (c < 0x80) {
            ++p;
        } else {
            const int length = sequenceLength(p, stop);
            if (!length)
                return false;
            p += length;
        }
        return true;
    };
#ifdef __SSE2__
    // The bytes before it are known to be well-formed.
    const unsigned char *checkedTo = p;
    while (stop - p >= 64) {
        quint64 breaks = 0;
        quint64 cr = 0;
        quint64 high = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            const __m128i isCr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
            const __m128i isBreak = _mm_or_si128(isCr, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
            breaks |= quint64(quint32(_mm_movemask_epi8(isBreak))) << (16 * k);
            cr |= quint64(quint32(_mm_movemask_epi8(isCr))) << (16 * k);
            high |= quint64(quint32(_mm_movemask_epi8(v))) << (16 * k);
        }
        // CR and LF never occur inside a multi-byte sequence, so the breaks
        // are where the masks say whatever the step holds; only the
        // sequences that start in it need checking (one checked in the step
        // before may reach into it). Going byte by byte instead cost a text
        // with an accented word every few lines some 70 instructions a line.
        for (quint64 h = high; h; h &= h - 1) {
            const unsigned char *at = p + qCountTrailingZeroBits(h);
            if (at < checkedTo)
                continue;
            const int length = sequenceLength(at, stop);
            if (!length)
                return false;
            checkedTo = at + length;
        }
        const quint64 lf = breaks & ~cr;
        const unsigned char *next = p + 64;
        while (breaks) {
            const int at = qCountTrailingZeroBits(breaks);
            breaks &= breaks - 1;
            addLine(p + at);
            bool crlf = false;
            if ((cr >> at) & 1) {
                if (at < 63) {
                    crlf = (lf >> (at + 1)) & 1;
                    if (crlf)
                        breaks &= ~(quint64(1) << (at + 1));
                } else if (p + 64 < stop && p[64] == '\n') {
                    crlf = true;
                    next = p + 65;
                }
            }
            lineStart = p + at + (crlf ? 2 : 1);
        }
        p = next;
    }
    // The rest of a sequence that started in the last step.
    p = std::max(p, checkedTo);
#endif
    while (p < stop) {
        if (!step())
            return false;
    }
    if (lineStart < stop)
        addLine(stop);
    return true;
}

} // namespace

QString decodeUtf8(QByteArrayView utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(utf8);
    }
    return QString::fromUtf8(utf8);
}

QString noMappingMessage()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

TextLines TextLines::cut(std::shared_ptr<BulkMemory::Block> bytes, QByteArrayView utf8)
{
    TextLines text;
    text.m_lines.reserve(size_t(utf8.size() / 32 + 16));
    if (!cutLines(utf8.data(), utf8.data() + utf8.size(), text.m_lines))
        throw VelkaroError(noMappingMessage());
    text.m_lastLineEnded = utf8.isEmpty() || utf8.back() == '\n' || utf8.back() == '\r';
    text.m_arena.adopt(std::move(bytes));
    return text;
}

bool TextLines::cutInto(QByteArrayView utf8, BulkMemory::Vector<QByteArrayView> &lines)
{
    return cutLines(utf8.data(), utf8.data() + utf8.size(), lines);
}

TextLines TextLines::adopt(std::shared_ptr<BulkMemory::Block> bytes, BulkMemory::Vector<QByteArrayView> lines,
                           bool lastLineEnded)
{
    TextLines text;
    text.m_lines = std::move(lines);
    text.m_lastLineEnded = lastLineEnded;
    text.m_arena.adopt(std::move(bytes));
    return text;
}

TextLines TextLines::cut(QStringView text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    auto bytes = std::make_shared<BulkMemory::Block>(size_t(text.size()) * 3);
    char *end = encoder.appendToBuffer(bytes->data(), text);
    return cut(bytes, QByteArrayView(bytes->data(), end - bytes->data()));
}

void TextLines::checkIndex(qsizetype i) const
{
    if (i < 0 || i >= count())
        throw VelkaroError::listIndexOutOfBounds(i);
}

QString TextLines::at(qsizetype i) const
{
    checkIndex(i);
    return decodeUtf8(m_lines[size_t(i)]);
}

QStringList TextLines::entries() const
{
    QStringList result;
    result.reserve(count());
    for (QByteArrayView line : m_lines)
        result.append(decodeUtf8(line));
    return result;
}

QByteArrayView TextLines::store(QByteArrayView utf8)
{
    char *copy = m_arena.allocate(size_t(utf8.size()));
    if (!utf8.isEmpty())
        std::memcpy(copy, utf8.data(), size_t(utf8.size()));
    return QByteArrayView(copy, utf8.size());
}

void TextLines::add(QStringView line)
{
    m_lines.push_back(store(line.toUtf8()));
}

void TextLines::replace(qsizetype i, QStringView line)
{
    checkIndex(i);
    m_lines[size_t(i)] = store(line.toUtf8());
}

void TextLines::replaceUtf8(qsizetype i, QByteArrayView utf8)
{
    Q_ASSERT(i >= 0 && i < count());
    QByteArrayView &line = m_lines[size_t(i)];
    // Rewriting a line with the text it has already (a second pass) leaves
    // its bytes where they are.
    if (line != utf8)
        line = store(utf8);
}

void TextLines::restoreUtf8(qsizetype i, QByteArrayView own)
{
    Q_ASSERT(i >= 0 && i < count());
    m_lines[size_t(i)] = own;
}

void TextLines::remove(qsizetype i)
{
    checkIndex(i);
    m_lines.erase(m_lines.begin() + i);
}

void TextLines::clear()
{
    m_lines.clear();
    m_arena.clear();
}

QString TextLines::text() const
{
    QString result;
    for (QByteArrayView line : m_lines) {
        result += decodeUtf8(line);
        result += QLatin1StringView("\r\n");
    }
    return result;
}
