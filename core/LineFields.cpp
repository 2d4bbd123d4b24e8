#include "LineFields.h"

#include "VelkaroError.h"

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
    if (first == u'"' || first.isLowSurrogate() || first.category() == QChar::Mark_NonSpacing)
        return true;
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
            qsizetype end = line.size();
            while (i < line.size()) {
                if (line.at(i) == u'"') {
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
    for (qsizetype i = 2; i <= 5; ++i)
        at(i);
}

QString LineFields::joined(QChar separator, qsizetype index, QStringView replacement) const
{
    QString out;
    qsizetype size = replacement.size() + m_fields.size() + 2;
    for (QStringView f : m_fields)
        size += f.size();
    out.reserve(size);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            out += separator;
        appendField(out, i == index ? replacement : m_fields.at(i));
    }
    return out;
}
