/*
 * Cuts a transcript line into fields and puts a line together again from them. split() handles the
 * full quoting rules on UTF-16 and fills the lists that at(), requireSixFields() and joined() then
 * read, so it has to run first. The static byte scanners keep no state and return false for a line
 * that cutting at blanks cannot settle; what they hand out are views into the caller's line.
 */
#include "LineFields.h"

#include "VelkaroError.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 0x20;
}

// The next character position: a following low surrogate and any following
// non-spacing marks belong to the character.
qsizetype next(QStringView s, qsizetype i)
{
    ++i;
    if (i < s.size() && s.at(i).isLowSurrogate())
        ++i;
    while (i < s.size() && s.at(i).category() == QChar::Mark_NonSpacing)
        ++i;
    return i;
}

qsizetype skipBlanks(QStringView s, qsizetype i)
{
    while (i < s.size() && isBlank(s.at(i)))
        i = next(s, i);
    return i;
}

bool needsQuotes(QStringView field)
{
    if (field.isEmpty())
        return true;
    const QChar first = field.front();
    // Read back, a leading surrogate or mark would be swallowed with the separator before it, as
    // skipBlanks() steps with next(); after an opening quote split() moves on by one unit only.
    if (first == u'"' || first.isLowSurrogate() || first.category() == QChar::Mark_NonSpacing)
        return true;
    // A quote further in needs no quoting: split() looks for one only where a field starts.
    for (QChar c : field) {
        if (c.unicode() <= 0x20)
            return true;
    }
    return false;
}

void appendField(QString &out, QStringView field)
{
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += u'"';
    for (QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

} // namespace

QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    // Stopping at begin makes a string of blanks an empty view, not one of negative length.
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.sliced(begin, end - begin);
}

void LineFields::split(QStringView line)
{
    // Views into m_unquoted end here, so fields taken from an earlier split must not be used any
    // more.
    m_fields.clear();
    m_unquoted.clear();
    // The loops below rely on this cut: a NUL is neither a blank nor a field character, so i would
    // stay on it and empty fields be appended without end.
    const qsizetype nul = line.indexOf(QChar(0));
    if (nul >= 0)
        line.truncate(nul);

    qsizetype i = skipBlanks(line, 0);
    while (i < line.size()) {
        if (line.at(i) == u'"') {
            const qsizetype start = ++i;
            bool doubled = false;
            // Stands when no closing quote is found: the field then runs to the end of the line.
            qsizetype end = line.size();
            while (i < line.size()) {
                if (line.at(i) == u'"') {
                    // For "a""b" start is 1, the pair at 2 and 3 is stepped over and the quote at
                    // 5 closes, leaving a""b to be undoubled.
                    if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    end = i++;
                    break;
                }
                ++i;
            }
            QStringView field = line.sliced(start, end - start);
            if (doubled) {
                QString copy = field.toString();
                copy.replace(QLatin1StringView("\"\""), QLatin1StringView("\""));
                m_unquoted.append(copy);
                // QString keeps its characters where they are when the list
                // grows, so the view stays valid.
                field = QStringView(m_unquoted.last());
            }
            m_fields.append(field);
        } else {
            const qsizetype start = i;
            while (i < line.size() && line.at(i).unicode() > 0x20)
                i = next(line, i);
            m_fields.append(line.sliced(start, i - start));
        }
        i = skipBlanks(line, i);
    }
}

bool LineFields::writesPlain(QStringView field)
{
    return !needsQuotes(field);
}

bool LineFields::plainAsciiWord(QByteArrayView line, QByteArrayView *word)
{
#ifdef __SSE2__
    // A transcript line is about 40 bytes: its first 64 are classified at
    // once into bit masks, and the fields are found by counting bits.
    if (line.size() <= 64) {
        alignas(16) unsigned char bytes[64];
        // Padding with blanks ends the last field and keeps the loads from reading past the line.
        std::memset(bytes, ' ', sizeof bytes);
        if (!line.isEmpty())
            std::memcpy(bytes, line.data(), size_t(line.size()));
        quint64 high = 0;
        quint64 blank = 0;
        quint64 nul = 0;
        quint64 quote = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(bytes + 16 * k));
            const quint64 h = quint32(_mm_movemask_epi8(v));
            // A signed compare: bytes from 0x80 on count as below 0x21 too.
            const quint64 b = quint32(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21))));
            const quint64 z = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
            const quint64 q = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
            high |= h << (16 * k);
            blank |= (b & ~h) << (16 * k);
            nul |= z << (16 * k);
            quote |= q << (16 * k);
        }
        // A field starts at a non-blank whose predecessor is blank, or at bit 0: "a  bc" gives
        // bits 0 and 3.
        const quint64 starts = ~blank & ((blank << 1) | 1);
        quint64 rest = starts;
        // Each step clears the lowest start, so fields 0 to 3 drop out.
        for (int f = 0; f < 4 && rest; ++f)
            rest &= rest - 1;
        if (!rest)
            return false;
        const int start4 = qCountTrailingZeroBits(rest);
        rest &= rest - 1;
        if (!rest)
            return false;
        const int start5 = qCountTrailingZeroBits(rest);
        // Bits 0 to start5 inclusive. Shifting 2 rather than 1 by one more keeps the shift below
        // 64: at start5 = 63 it wraps to 0, and minus 1 sets all bits.
        const quint64 upToField5 = (quint64(2) << start5) - 1;
        if (((high | nul) & upToField5) || (quote & starts & upToField5))
            return false;
        // The first blank after start4; there is one, since field 5 starts after a blank.
        const int end4 = qCountTrailingZeroBits(blank & ~((quint64(1) << start4) - 1));
        *word = line.sliced(start4, end4 - start4);
        return true;
    }
#endif
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const auto *end = p + line.size();
    for (int field = 0;; ++field) {
        while (p < end && *p <= 0x20) {
            // Also catches a NUL inside a field, as the field loop below stops at it.
            if (*p == 0)
                return false;
            ++p;
        }
        if (p == end || *p == '"' || *p >= 0x80)
            return false;
        if (field == 5)
            return true;
        const unsigned char *start = p;
        while (p < end && *p > 0x20) {
            if (*p >= 0x80)
                return false;
            ++p;
        }
        // Set before field 5 is known to exist, so *word means something only when the result is
        // true.
        if (field == 4)
            *word = QByteArrayView(reinterpret_cast<const char *>(start), p - start);
    }
}

bool LineFields::splitPlainAscii(QByteArrayView line, QByteArrayView *fields, int capacity, int *count)
{
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const auto *end = p + line.size();
    int n = 0;
    for (;;) {
        while (p < end && *p <= 0x20) {
            if (*p == 0)
                return false;
            ++p;
        }
        if (p == end)
            break;
        // Capacity is checked only when another field starts, so blanks after the last one that
        // fits do no harm.
        if (*p == '"' || n == capacity)
            return false;
        const unsigned char *start = p;
        while (p < end && *p > 0x20) {
            if (*p >= 0x80)
                return false;
            ++p;
        }
        fields[n++] = QByteArrayView(reinterpret_cast<const char *>(start), p - start);
    }
    *count = n;
    return true;
}

QStringView LineFields::at(qsizetype i) const
{
    if (i < 0 || i >= m_fields.size())
        throw VelkaroError::listIndexOutOfBounds(i);
    return m_fields.at(i);
}

void LineFields::requireSixFields() const
{
    // With four fields, 2 and 3 pass and the error names index 4.
    for (qsizetype i = 2; i <= 5; ++i)
        at(i);
}

QString LineFields::joined(QChar separator, qsizetype index, QStringView replacement) const
{
    QString out;
    // One separator per field and one pair of quotes; more quoting just makes the string grow.
    qsizetype size = replacement.size() + m_fields.size() + 2;
    for (QStringView f : m_fields)
        size += f.size();
    out.reserve(size);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            out += separator;
        // The replacement is quoted by the same rules, and an index that matches no field replaces
        // nothing.
        appendField(out, i == index ? replacement : m_fields.at(i));
    }
    return out;
}
