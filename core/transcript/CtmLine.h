#pragma once

#include "LineFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>
#include <vector>

// What the program needs of one CTM line: its word (field 4), its file and
// channel (fields 0 and 1), and the line rebuilt with another word. Each is
// found from the line's bytes where the bytes tell (LineFields::scan), else
// by the full splitting rules into deOrde, which raise the list error of a
// line short of fields.
class CtmLine
{
public:
    // Six fields a line, or five under NIST's rules (no confidence).
    explicit CtmLine(int requiredFields = 6) : m_requiredFields(requiredFields) {}

    // Field 4: a view into the line, or into `decoded` where the line
    // needed the full rules.
    // `head`, when given, gets what the sentence-start rule needs of the
    // line from the same scan: fields 0 and 1 (file and channel) as views
    // into the line, fields 2 and 3 (start and duration) read as seconds().
    // It stays unknown where the line needed the full rules.
    struct Head
    {
        QByteArrayView file;
        QByteArrayView channel;
        double start = 0;
        double duration = 0;
        // Both times read.
        bool timed = false;
        bool known = false;
    };
    QByteArrayView word(QByteArrayView line, QByteArray *decoded, bool readable64 = false, Head *head = nullptr);
    // Fields 0 and 1 joined by a NUL (which no field holds).
    QByteArray fileAndChannel(QByteArrayView line);
    // Whether two lines name the same file and channel.
    bool sameFileAndChannel(QByteArrayView a, QByteArrayView b);
    // Fields 2 and 3, the word's start and duration in seconds; false when
    // either is missing or not a number.
    bool times(QByteArrayView line, double *start, double *duration);
    // A time field as a number: the whole field, or false.
    static bool seconds(QByteArrayView field, double *value)
    {
        return plainDecimal(field, value) || otherSeconds(field, value);
    }
    // A number written plainly, -?(0|[1-9][0-9]*)(.[0-9]+)? with at most 15
    // digits, as a number; false for any other text (which the caller then
    // reads its own slower way). Its digits are then exactly a double, and
    // so is the power of ten, so the one division rounds the value as
    // correctly as std::from_chars or Qt does: the same double, in a few
    // instructions a digit.
    static bool plainDecimal(QByteArrayView text, double *value)
    {
        static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char *p = text.data();
        const char *const end = p + text.size();
        const bool negative = p != end && *p == '-';
        p += negative;
        const char *const first = p;
        quint64 digits = 0;
        while (p != end && unsigned(*p - '0') < 10)
            digits = digits * 10 + unsigned(*p++ - '0');
        const qsizetype whole = p - first;
        if (whole == 0 || (whole > 1 && *first == '0'))
            return false;
        qsizetype fraction = 0;
        if (p != end && *p == '.') {
            const char *const point = ++p;
            while (p != end && unsigned(*p - '0') < 10)
                digits = digits * 10 + unsigned(*p++ - '0');
            fraction = p - point;
            if (fraction == 0)
                return false;
        }
        if (p != end || whole + fraction > 15)
            return false;
        const double v = double(digits) / powers[fraction];
        *value = negative ? -v : v;
        return true;
    }
    // Appends to `out` the line's fields joined by single `separator`s, with
    // field 4 replaced by `word` (see LineFields::join).
    void rebuild(QByteArrayView line, char separator, QByteArrayView word, std::string &out);

    // The fields of the line being handled, when it needed the full rules.
    LineFields deOrde;

private:
    void split(QByteArrayView line);
    // seconds() of what plainDecimal does not read.
    static bool otherSeconds(QByteArrayView field, double *value);

    int m_requiredFields;
    QString m_text;
    std::vector<QByteArray> m_fieldBytes;
};
