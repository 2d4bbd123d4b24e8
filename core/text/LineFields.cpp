/*
 * Cuts a transcript line into fields and writes fields back so that they split the same way again.
 * split() skips blanks, then takes either a quoted or a plain field, until the line is used up;
 * at() and toUtf8() read what it left, until the next split() replaces it. appendField() is the
 * reverse, quoting what needsQuotes() picks out. startsWithMark() gives that test and scan() the
 * same view of marks that skipBlanks() acts on.
 */
#include "LineFields.h"

#include "LineScan.h"
#include "VelkaroError.h"

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(QChar c)
{
    // U+0000 is not a blank here, unlike in trimBlanks(): it ends the line, and split() has cut
    // the line there before any blanks are skipped.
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

} // namespace

QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.sliced(begin, end - begin);
}

void LineFields::split(QStringView line)
{
    m_fields.clear();
    m_unquoted.clear();
    const qsizetype nul = line.indexOf(QChar(0));
    if (nul >= 0)
        line.truncate(nul);

    qsizetype i = skipBlanks(line, 0);
    while (i < line.size()) {
        if (line.at(i) == u'"') {
            const qsizetype start = ++i;
            bool doubled = false;
            // Stays at the line's end when no closing quote follows, so an unclosed field takes
            // the rest of the line.
            qsizetype end = line.size();
            while (i < line.size()) {
                if (line.at(i) == u'"') {
                    // In `"a""b" c` the pair at 2 moves i to 4, and the quote at 5 sets end to 5
                    // and i to 6. The view 1..4 holds `a""b`, which is then copied as `a"b`.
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
            // A quote inside a plain field is an ordinary character, so `x"c` stays one field.
            while (i < line.size() && line.at(i).unicode() > 0x20)
                i = next(line, i);
            m_fields.append(line.sliced(start, i - start));
        }
        i = skipBlanks(line, i);
    }
}

// (scan() itself is in LineScan.h, inlined where lines are read.)
template bool LineFields::scan<LineFields::wordFields>(QByteArrayView line, Scanned *fields, bool readable64,
                                                      char separator, ByteMasks *kept);
template bool LineFields::scan<LineFields::maxScannedFields>(QByteArrayView line, Scanned *fields,
                                                             bool readable64, char separator, ByteMasks *kept);

void LineFields::toUtf8(std::vector<QByteArray> *fields) const
{
    fields->clear();
    for (QStringView f : m_fields)
        fields->push_back(f.toUtf8());
}

bool LineFields::startsWithMark(QByteArrayView utf8)
{
    if (utf8.isEmpty() || uchar(utf8.front()) < 0x80)
        return false;
    // A letter of two or three bytes, as accented ones are, decoded here
    // with no string made; anything else as Qt decodes it.
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    auto continues = [&](qsizetype i) { return i < utf8.size() && (p[i] & 0xC0) == 0x80; };
    // CC 81 gives 0x0C << 6 | 0x01 = U+0301, a combining acute accent, hence true. C0 and C1 are
    // left out because they only begin overlong forms.
    if (p[0] >= 0xC2 && p[0] <= 0xDF && continues(1))
        return QChar::category(char32_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F))) == QChar::Mark_NonSpacing;
    if (p[0] >= 0xE0 && p[0] <= 0xEF && continues(1) && continues(2)) {
        const char32_t c = char32_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        // Overlong forms and surrogates are not valid UTF-8 and fall through to Qt's decoder.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF))
            return QChar::category(c) == QChar::Mark_NonSpacing;
    }
    // Four bytes hold any one character. Beyond U+FFFF the first QChar is a surrogate, which is no
    // mark, just as split() sees it when it looks at single QChars.
    const QString first = QString::fromUtf8(utf8.first(std::min<qsizetype>(utf8.size(), 4)));
    return !first.isEmpty() && first.front().category() == QChar::Mark_NonSpacing;
}

bool LineFields::needsQuotes(QByteArrayView field)
{
    bool quoted = field.isEmpty() || field.front() == '"';
    // The cast matters where char is signed: without it, bytes from 0x80 on would be negative and
    // count as blanks.
    for (char c : field)
        quoted = quoted || uchar(c) <= 0x20;
    // A non-spacing mark that starts a field would be dropped with the
    // blanks before it.
    return quoted || startsWithMark(field);
}

void LineFields::appendField(std::string &out, QByteArrayView field)
{
    if (!needsQuotes(field)) {
        out.append(field.data(), size_t(field.size()));
        return;
    }
    out += '"';
    for (char c : field) {
        // Doubling undoes what split() does on reading: `say "hi"` is written as `"say ""hi"""`.
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

QStringView LineFields::at(qsizetype i) const
{
    if (i < 0 || i >= m_fields.size())
        throw VelkaroError::listIndexOutOfBounds(i);
    return m_fields.at(i);
}

void LineFields::requireSixFields() const
{
    // Called only for the exception: a line of four fields passes 2 and 3 and raises the error for
    // 4.
    for (qsizetype i = 2; i <= 5; ++i)
        at(i);
}
