#include "CtmLine.h"

#include "TextLines.h"

void CtmLine::split(QByteArrayView line)
{
    m_text = decodeUtf8(line);
    deOrde.split(m_text);
    // Fields 2 to the last required one in turn, so that the error names
    // the first one missing.
    for (qsizetype field = 2; field < m_requiredFields; ++field)
        deOrde.at(field);
}

QByteArrayView CtmLine::word(QByteArrayView line, QByteArray *decoded, bool readable64)
{
    LineFields::Scanned fields;
    if (LineFields::scan<LineFields::wordFields>(line, &fields, readable64) && fields.count() >= m_requiredFields)
        return fields[4];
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

bool CtmLine::times(QByteArrayView line, double *start, double *duration)
{
    bool startRead = false;
    bool durationRead = false;
    LineFields::Scanned fields;
    if (LineFields::scan<LineFields::wordFields>(line, &fields) && fields.count() >= 4) {
        *start = fields[2].toDouble(&startRead);
        *duration = fields[3].toDouble(&durationRead);
        return startRead && durationRead;
    }
    try {
        split(line);
        *start = deOrde.at(2).toDouble(&startRead);
        *duration = deOrde.at(3).toDouble(&durationRead);
    } catch (...) {
        return false;
    }
    return startRead && durationRead;
}
