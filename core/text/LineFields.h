#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <string>
#include <vector>

// Removes all leading and trailing characters U+0000..U+0020.
QStringView trimBlanks(QStringView s);
inline QString trimBlanks(const QString &s) { return trimBlanks(QStringView(s)).toString(); }

// The fields of one transcript line.
//
// Fields are separated by runs of U+0001..U+0020 (tab and space alike, any
// number). A field that starts with '"' is quoted: it runs to the next single
// '"', "" inside stands for one '"', and blanks inside belong to the field;
// what follows the closing quote starts a new field. A U+0000 ends the line.
//
//   `a  b\t"new ""york"" x"c d`  ->  a | b | new "york" x | c | d
//
// Stepping over a separator also passes over the low surrogate and the
// non-spacing marks that follow it, so a mark directly after blanks is
// dropped with them.
//
// Fields are views into the line (or into our own copy for quoted fields
// that held ""), so the line must outlive the split.
class LineFields
{
public:
    LineFields() = default;
    LineFields(const LineFields &) = default;
    LineFields(LineFields &&) = default;
    LineFields &operator=(const LineFields &) = default;
    // Qt 6.4's QVarLengthArray, moved onto one that holds its elements on
    // the heap (after a line of more fields than it keeps in place), loses
    // that buffer without freeing it. Put back in place first, it has no
    // buffer to lose.
    LineFields &operator=(LineFields &&other) noexcept
    {
        m_fields.clear();
        m_fields.squeeze();
        m_fields = std::move(other.m_fields);
        m_unquoted = std::move(other.m_unquoted);
        return *this;
    }

    void split(QStringView line);

    qsizetype count() const { return m_fields.size(); }
    // Field i; outside 0 .. count-1 raises "List index out of bounds (i)".
    QStringView at(qsizetype i) const;

    // Makes sure fields 2..5 exist, in that order, raising the list error of
    // the first one missing: a transcript line needs at least six fields.
    void requireSixFields() const;

    // The bytes of a line of at most 64 bytes, a bit each (bit i: byte i):
    // blanks (01..20; past the line's end too), bytes from 0x80 on, NULs,
    // quotes and `separator`s, as LineScan::classifyBytes() finds them.
    struct ByteMasks
    {
        quint64 blank = 0;
        quint64 high = 0;
        quint64 nul = 0;
        quint64 quote = 0;
        quint64 separator = 0;
    };

    static constexpr int maxScannedFields = 16;
    class Scanned
    {
    public:
        int count() const { return m_count; }
        QByteArrayView operator[](int i) const
        {
            Q_ASSERT(i >= 0 && i < m_count);
            if (!m_masks)
                return QByteArrayView(m_data[i], m_size[i]);
            quint64 starts = m_starts;
            quint64 ends = m_ends;
            for (int k = 0; k < i; ++k) {
                starts &= starts - 1;
                ends &= ends - 1;
            }
            const int start = qCountTrailingZeroBits(starts);
            const int end = ends ? int(qCountTrailingZeroBits(ends)) : 64;
            return QByteArrayView(m_base + start, end - start);
        }
        // Whether the scan classified the line into masks (see scan()).
        bool classified() const { return m_masks; }

        // The fields one after another from the first: each a step on from
        // the one before, where operator[] counts bits from the first field
        // every time (a line's head read that way cost some 20 instructions
        // a line more).
        class InTurn
        {
        public:
            QByteArrayView next()
            {
                if (!m_fields.m_masks) {
                    const int i = m_index++;
                    return QByteArrayView(m_fields.m_data[i], m_fields.m_size[i]);
                }
                const int start = qCountTrailingZeroBits(m_starts);
                const int end = m_ends ? int(qCountTrailingZeroBits(m_ends)) : 64;
                m_starts &= m_starts - 1;
                m_ends &= m_ends - 1;
                return QByteArrayView(m_fields.m_base + start, end - start);
            }

        private:
            friend class Scanned;
            explicit InTurn(const Scanned &fields)
                : m_fields(fields)
                , m_starts(fields.m_starts)
                , m_ends(fields.m_ends)
            {
            }
            const Scanned &m_fields;
            quint64 m_starts;
            quint64 m_ends;
            int m_index = 0;
        };
        // Walks the first count() fields; not beyond.
        InTurn inTurn() const { return InTurn(*this); }

    private:
        friend class LineFields;
        int m_count = 0;
        // A line of up to 64 bytes keeps a bit per field start and per field
        // end: finding the fields is then counting bits, and a line read for
        // its word pays only for field 4.
        bool m_masks = false;
        const char *m_base = nullptr;
        quint64 m_starts = 0;
        quint64 m_ends = 0;
        // A longer line keeps its fields; left uninitialised, since a scan
        // per line must not first clear them all.
        const char *m_data[maxScannedFields];
        qsizetype m_size[maxScannedFields];
    };
    static constexpr int wordFields = 6;

    // The fields of a line given as UTF-8, found from its bytes alone where
    // the rules above reduce to cutting at bytes 01..20: up to the end of the
    // fields asked for there is no NUL, and no field starts with a quote or
    // a non-spacing mark. The line must be well-formed UTF-8. Takes the
    // first `wanted` fields: all of them (at most maxScannedFields), or the
    // six that a transcript line needs for its word (what follows them
    // cannot change them). Returns false for any other line, which then
    // needs split().
    template<int wanted = maxScannedFields>
    // `readable64`: the 64 bytes from the line's start may be read (the
    // line lies in a buffer with room after it), which spares a copy.
    // `masks`, when given, gets the line's bytes as the scan classified
    // them, with `separator`'s: where it returns true for a line of up to 64
    // bytes on a processor with 16-byte compares; else it is left as it is.
    static bool scan(QByteArrayView line, Scanned *fields, bool readable64 = false, char separator = ' ',
                     ByteMasks *masks = nullptr);

    // The fields as UTF-8, in the order split() found them.
    void toUtf8(std::vector<QByteArray> *fields) const;

    // Appends to `out` the line that `fields` (UTF-8) make: joined by single
    // `separator`s, with field `index` replaced by `replacement`. A field
    // that would not read back as itself (empty, starting with a quote or a
    // non-spacing mark, or holding a blank) is written quoted, so the line
    // splits back into the same fields:
    //   ["f", "1", "new york"] -> `f 1 "new york"`
    template<typename Fields>
    static void join(std::string &out, const Fields &fields, qsizetype count, char separator, qsizetype index,
                     QByteArrayView replacement)
    {
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                out += separator;
            appendField(out, i == index ? replacement : QByteArrayView(fields[int(i)]));
        }
    }

    // Whether join() writes `field` quoted: it is empty, starts with a quote
    // or a non-spacing mark, or holds a blank.
    static bool needsQuotes(QByteArrayView field);
    // Whether the UTF-8 text starts with a non-spacing mark, which split()
    // drops where it follows blanks.
    static bool startsWithMark(QByteArrayView utf8);

private:
    static void appendField(std::string &out, QByteArrayView field);

    QVarLengthArray<QStringView, 12> m_fields;
    QStringList m_unquoted;
};
