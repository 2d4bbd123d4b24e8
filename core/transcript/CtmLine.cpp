#include "CtmLine.h"

#include "LineScan.h"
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
    return word(line, decoded, readable64, head, ' ', nullptr);
}

QByteArrayView CtmLine::word(QByteArrayView line, QByteArray *decoded, bool readable64, Head *head, char separator,
                             Form *form)
{
    LineFields::Scanned fields;
    if (LineFields::scan<LineFields::wordFields>(line, &fields, readable64, separator, form ? &form->masks : nullptr)
        && fields.count() >= m_requiredFields) {
        if (form)
            form->known = fields.classified();
        if (!head)
            return fields[4];
        // Each field straight from the scan, not through an array: written
        // to the stack and read back whole at once, the views waited on
        // stores the processor could not forward.
        LineFields::Scanned::InTurn inTurn = fields.inTurn();
        head->file = inTurn.next();
        head->channel = inTurn.next();
        const QByteArrayView start = inTurn.next();
        const QByteArrayView duration = inTurn.next();
        const QByteArrayView word = inTurn.next();
        // Where the 8 bytes from a time's start lie within the 64 that may
        // be read, they are read at once.
        auto time = [&](QByteArrayView field, double *value) {
            if (readable64 && field.size() <= 8 && field.data() + 8 <= line.data() + 64
                && plainDecimalIn8(field.data(), field.size(), value))
                return true;
            return seconds(field, value);
        };
        head->timed = time(start, &head->start) && time(duration, &head->duration);
        head->known = true;
        return word;
    }
    if (head)
        *head = Head();
    if (form)
        form->known = false;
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

bool CtmLine::splice(QByteArrayView line, const LineFields::ByteMasks &masks, bool wellFormed, Spliced *parts) const
{
    const int size = int(line.size());
    Q_ASSERT(size > 0 && size <= 64);
    const quint64 inside = size == 64 ? ~quint64(0) : (quint64(1) << size) - 1;
    const quint64 blank = masks.blank & inside;
    // Every blank a separator, none first or last, no two together.
    if (blank != (masks.separator & inside) || (blank & 1) || ((blank >> (size - 1)) & 1) || (blank & (blank >> 1)))
        return false;
    quint64 starts = inside & ~blank & ((blank << 1) | 1);
    if (starts & masks.quote)
        return false;
    const int fields = qPopulationCount(starts);
    if (fields < m_requiredFields || fields < 5 || fields > LineFields::maxScannedFields)
        return false;
    quint64 highStarts = starts & masks.high;
    // The full rules give back a field that starts with a byte from 0x80 on
    // only where the line is well-formed UTF-8 and the field does not start
    // with a non-spacing mark.
    if (highStarts && !wellFormed && !line.isValidUtf8())
        return false;
    for (; highStarts; highStarts &= highStarts - 1) {
        if (LineFields::startsWithMark(line.sliced(qCountTrailingZeroBits(highStarts))))
            return false;
    }
    for (int i = 0; i < 4; ++i)
        starts &= starts - 1;
    const int at = qCountTrailingZeroBits(starts);
    const quint64 after = blank & (~quint64(0) << at);
    parts->head = line.first(at);
    parts->tail = line.sliced(after ? int(qCountTrailingZeroBits(after)) : size);
    return true;
}

bool CtmLine::splice(QByteArrayView line, const Form &form, char separator, QByteArrayView word, Spliced *parts,
                     bool readable64) const
{
    if (!form.known)
        return splice(line, separator, word, parts, readable64);
    return !line.isEmpty() && !LineFields::needsQuotes(word) && splice(line, form.masks, true, parts);
}

bool CtmLine::splice(QByteArrayView line, char separator, QByteArrayView word, Spliced *parts, bool readable64) const
{
    if (line.isEmpty() || LineFields::needsQuotes(word))
        return false;
#ifdef __SSE2__
    if (line.size() <= 64) {
        // As LineFields::scan: the line's bytes classified into bit masks.
        return splice(line, LineScan::classifyBytes(line, readable64, separator), false, parts);
    }
#endif
    Q_UNUSED(readable64);
    const auto *begin = reinterpret_cast<const unsigned char *>(line.data());
    const auto *end = begin + line.size();
    const auto sep = static_cast<unsigned char>(separator);
    const unsigned char *wordStart = nullptr;
    const unsigned char *wordEnd = nullptr;
    // Whether a field starts with a byte from 0x80 on: the full rules then
    // decide, which give the line back only where it is well-formed UTF-8
    // and no field starts with a non-spacing mark.
    bool highStart = false;
    int fields = 0;
    const unsigned char *p = begin;
    while (true) {
        // At a field's first byte.
        const unsigned char first = *p;
        if (first <= 0x20 || first == '"')
            return false;
        if (first >= 0x80) {
            if (LineFields::startsWithMark(QByteArrayView(p, end - p)))
                return false;
            highStart = true;
        }
        const unsigned char *start = p;
        while (p < end && *p > 0x20)
            ++p;
        if (fields == 4) {
            wordStart = start;
            wordEnd = p;
        }
        ++fields;
        if (p == end)
            break;
        // One separator, and a field after it.
        if (*p != sep || ++p == end || fields == LineFields::maxScannedFields)
            return false;
    }
    if (fields < m_requiredFields || !wordStart)
        return false;
    if (highStart && !line.isValidUtf8())
        return false;
    parts->head = QByteArrayView(line.data(), wordStart - begin);
    parts->tail = QByteArrayView(reinterpret_cast<const char *>(wordEnd), end - wordEnd);
    return true;
}

void CtmLine::rewrite(QByteArrayView line, char separator, QByteArrayView word, std::string &out)
{
    Spliced parts;
    if (!splice(line, separator, word, &parts)) {
        rebuild(line, separator, word, out);
        return;
    }
    out.append(parts.head.data(), size_t(parts.head.size()));
    out.append(word.data(), size_t(word.size()));
    out.append(parts.tail.data(), size_t(parts.tail.size()));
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
