#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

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
    void split(QStringView line);

    qsizetype count() const { return m_fields.size(); }
    // Field i; outside 0 .. count-1 raises "List index out of bounds (i)".
    QStringView at(qsizetype i) const;

    // Makes sure fields 2..5 exist, in that order, raising the list error of
    // the first one missing: a transcript line needs at least six fields.
    void requireSixFields() const;

    // The fields joined by single `separator`s, with field `index` replaced
    // by `replacement`. A field that would not read back as itself (empty,
    // starting with a quote or a mark, or holding a blank) is written quoted.
    QString joined(QChar separator, qsizetype index, QStringView replacement) const;

    // The fields of a line given as UTF-8, when the rules above reduce to
    // cutting at bytes 01..20: a line of ASCII without NUL in which no field
    // starts with a quote. Fills at most `capacity` fields and gives their
    // number; returns false for any other line (or more fields), which then
    // needs split().
    // Whether joined() writes `field` as it stands, without quotes.
    static bool writesPlain(QStringView field);

    // Field 4 of a line given as UTF-8 when the line has at least six
    // fields and what comes before the sixth is plain ASCII as above; what
    // follows cannot change field 4. False for any other line.
    static bool plainAsciiWord(QByteArrayView line, QByteArrayView *word);

    static bool splitPlainAscii(QByteArrayView line, QByteArrayView *fields, int capacity, int *count);

private:
    QVarLengthArray<QStringView, 12> m_fields;
    QStringList m_unquoted;
};
