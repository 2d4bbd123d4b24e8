#include "CtmLine.h"

#include "TextLines.h"

#include <charconv>

void CtmLine::split(QByteArrayView line)
{
    m_text = decodeUtf8(line);
    deOrde.split(m_text);
    // Fields 2 to the last required one in turn, so that the error names
    // the first one missing.
    for (qsizetype field = 2; field < m_requiredFields; ++field)
        deOrde.at(field);
}

QByteArrayView CtmLine::word(QByteArrayView line, QByteArray *decoded, bool readable64, Head *head)
{
    LineFields::Scanned fields;
    if (LineFields::scan<LineFields::wordFields>(line, &fields, readable64) && fields.count() >= m_requiredFields) {
        if (!head)
            return fields[4];
        QByteArrayView five[5];
        fields.first(5, five);
        head->file = five[0];
        head->channel = five[1];
        // Where the 8 bytes from a time's start lie within the 64 that may
        // be read, they are read at once.
        auto time = [&](QByteArrayView field, double *value) {
            if (readable64 && field.size() <= 8 && field.data() + 8 <= line.data() + 64
                && plainDecimalIn8(field.data(), field.size(), value))
                return true;
            return seconds(field, value);
        };
        head->timed = time(five[2], &head->start) && time(five[3], &head->duration);
        head->known = true;
        return five[4];
    }
    if (head)
        *head = Head();
    split(line);
    *decoded = deOrde.at(4).toUtf8();
    return *decoded;
}

QByteArray CtmLine::fileAndChannel(QByteArrayView line)
{
    LineFields::Scanned fields;
    if (LineFields::scan<LineFields::wordFields>(line, &fields) && fields.count() >= 2)
        return fields[0].toByteArray() + '\0' + fields[1].toByteArray();
    split(line);
    return deOrde.at(0).toUtf8() + '\0' + deOrde.at(1).toUtf8();
}

bool CtmLine::sameFileAndChannel(QByteArrayView a, QByteArrayView b)
{
    // From the bytes where both lines allow it: no copies, as this is asked
    // of every pair of neighbouring lines for sentence starts.
    LineFields::Scanned first;
    LineFields::Scanned second;
    if (LineFields::scan<LineFields::wordFields>(a, &first) && first.count() >= 2
        && LineFields::scan<LineFields::wordFields>(b, &second) && second.count() >= 2)
        return first[0] == second[0] && first[1] == second[1];
    return fileAndChannel(a) == fileAndChannel(b);
}

void CtmLine::rebuild(QByteArrayView line, char separator, QByteArrayView word, std::string &out)
{
    LineFields::Scanned fields;
    if (LineFields::scan(line, &fields) && fields.count() >= m_requiredFields) {
        LineFields::join(out, fields, fields.count(), separator, 4, word);
        return;
    }
    split(line);
    deOrde.toUtf8(&m_fieldBytes);
    LineFields::join(out, m_fieldBytes, qsizetype(m_fieldBytes.size()), separator, 4, word);
}

// Every word's two times are read with sentence starts on: the plain
// decimals a recogniser writes take plainDecimal's few instructions; the
// rest std::from_chars, which rounds as correctly as QByteArrayView::toDouble.
bool CtmLine::otherSeconds(QByteArrayView field, double *value)
{
    if (field.startsWith('+'))
        field = field.sliced(1);
    const char *end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, *value);
    return error == std::errc() && stop == end && !field.isEmpty();
}

bool CtmLine::times(QByteArrayView line, double *start, double *duration)
{
    bool startRead = false;
    bool durationRead = false;
    LineFields::Scanned fields;
    if (LineFields::scan<LineFields::wordFields>(line, &fields) && fields.count() >= 4)
        return seconds(fields[2], start) && seconds(fields[3], duration);
    try {
        split(line);
        *start = deOrde.at(2).toDouble(&startRead);
        *duration = deOrde.at(3).toDouble(&durationRead);
    } catch (...) {
        return false;
    }
    return startRead && durationRead;
}
