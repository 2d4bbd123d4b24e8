#pragma once

#include "LineFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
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

    // What the scan that finds a line's word learns of its bytes (the masks
    // of a line of up to 64 bytes), kept so that writing a new word into
    // the line costs no second scan.
    struct Form
    {
        LineFields::ByteMasks masks;
        bool known = false;
    };
    // word() for a line of the file being streamed, which is well-formed
    // UTF-8 and whose fields, where joined, are joined by `separator`; also
    // keeps its form.
    QByteArrayView word(QByteArrayView line, QByteArray *decoded, bool readable64, Head *head, char separator,
                        Form *form);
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
    // The same line as the bytes before field 4 and those after it, to be
    // written around `word` with no rebuilding, where that gives exactly what
    // rebuild() writes: the line already is its fields joined by single
    // `separator`s (nothing before the first or after the last, no other
    // byte up to 20, no NUL), has the fields required and at most the ones a
    // scan holds, none of them starts with a quote or a non-spacing mark
    // (and where one starts with a byte from 0x80 on, the line is well-formed
    // UTF-8, which the full splitting rules give back unchanged), and `word`
    // needs no quotes. False for any other line: rebuild() it.
    // `readable64`: the 64 bytes from the line's start may be read.
    struct Spliced
    {
        QByteArrayView head;
        QByteArrayView tail;
    };
    bool splice(QByteArrayView line, char separator, QByteArrayView word, Spliced *parts,
                bool readable64 = false) const;
    // The same for a line of that file whose form word() kept.
    bool splice(QByteArrayView line, const Form &form, char separator, QByteArrayView word, Spliced *parts,
                bool readable64) const;
    // splice() where it can, else rebuild(): appends the new line to `out`.
    void rewrite(QByteArrayView line, char separator, QByteArrayView word, std::string &out);

    // The fields of the line being handled, when it needed the full rules.
    LineFields deOrde;

private:
    // splice() for a line of up to 64 bytes from its masks.
    bool splice(QByteArrayView line, const LineFields::ByteMasks &masks, bool wellFormed, Spliced *parts) const;

    // plainDecimal() of the `size` (1 to 8) bytes at `bytes`, of which 8
    // may be read: the digits taken in at once, as 8 bytes of one number
    // (a time of a recogniser, "6199.41", costs a few dozen instructions).
    // False also for some plain decimals (a sign), which plainDecimal()
    // then reads.
    static bool plainDecimalIn8(const char *bytes, qsizetype size, double *value)
    {
        constexpr quint64 ones = 0x0101010101010101ULL;
        quint64 x;
        std::memcpy(&x, bytes, 8);
        // Little-endian: byte i is character i. Moved to the top, the
        // characters below filled with '0' as leading zeros.
        const int shift = int(8 * (8 - size));
        if (shift) {
            x <<= shift;
            x |= (ones * '0') >> (64 - shift);
        }
        // Two decimals, as recognisers write times: the point's place is
        // known, and so are the masks that take it out.
        if (size >= 4 && bytes[size - 3] == '.') {
            if (size > 4 && bytes[0] == '0')
                return false;
            x = (x & 0xFFFF000000000000ULL) | ((x & 0x000000FFFFFFFFFFULL) << 8) | '0';
            return eightDigits(x, 2, value);
        }
        // Elsewhere the point, where there is one: removed, the bytes below
        // it moved up over it.
        const quint64 t = x ^ (ones * '.');
        const quint64 zero = (t - ones) & ~t & (ones * 0x80);
        int fraction = 0;
        if (zero) {
            const int point = qCountTrailingZeroBits(zero) / 8;
            fraction = 7 - point;
            const int whole = point - (8 - int(size));
            if (fraction == 0 || whole == 0 || (whole > 1 && bytes[0] == '0'))
                return false;
            const quint64 below = (quint64(1) << (8 * point)) - 1;
            x = (x & ~below & ~(quint64(0xFF) << (8 * point))) | ((x & below) << 8) | '0';
        } else if (size > 1 && bytes[0] == '0') {
            return false;
        }
        return eightDigits(x, fraction, value);
    }
    // The 8 bytes of `x` (the first the highest place) as a number with
    // `fraction` decimals; false unless every byte is a digit.
    static bool eightDigits(quint64 x, int fraction, double *value)
    {
        static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
        constexpr quint64 ones = 0x0101010101010101ULL;
        if ((((x & (ones * 0xF0)) | (((x + ones * 0x06) & (ones * 0xF0)) >> 4))) != ones * 0x33)
            return false;
        quint64 v = x - ones * '0';
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)))
             + (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))))
            >> 32;
        *value = double(quint32(v)) / powers[fraction];
        return true;
    }

    void split(QByteArrayView line);
    // seconds() of what plainDecimal does not read.
    static bool otherSeconds(QByteArrayView field, double *value);

    int m_requiredFields;
    QString m_text;
    std::vector<QByteArray> m_fieldBytes;
};
