// Line splitting: any UTF-16 text (lone surrogates, NULs and marks included)
// splits as a plain reading of the rules does; the byte scanner, where it
// answers for the line's UTF-8, gives the same fields; and a line rebuilt
// from its fields, with any word put in as field 4, splits into the same
// fields (as far as UTF-8 can hold them: a lone surrogate cannot).

#include "FuzzSupport.h"
#include "TestFixture.h"

#include "LineFields.h"
#include "TextLines.h"
#include "VelkaroError.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 0x20;
}

// The rules read one character at a time, without views or copies.
QStringList referenceSplit(QString line)
{
    const qsizetype nul = line.indexOf(QChar(0));
    if (nul >= 0)
        line.truncate(nul);
    auto step = [&](qsizetype i) {
        ++i;
        if (i < line.size() && line.at(i).isLowSurrogate())
            ++i;
        while (i < line.size() && line.at(i).category() == QChar::Mark_NonSpacing)
            ++i;
        return i;
    };
    QStringList fields;
    qsizetype i = 0;
    for (;;) {
        while (i < line.size() && isBlank(line.at(i)))
            i = step(i);
        if (i >= line.size())
            break;
        QString field;
        if (line.at(i) == u'"') {
            ++i;
            while (i < line.size()) {
                if (line.at(i) == u'"') {
                    ++i;
                    if (i < line.size() && line.at(i) == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                field += line.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < line.size() && !isBlank(line.at(i)))
                i = step(i);
            field = line.mid(start, i - start);
        }
        fields.append(field);
    }
    return fields;
}

QStringList fieldsOf(const LineFields &f)
{
    QStringList out;
    for (qsizetype i = 0; i < f.count(); ++i)
        out.append(f.at(i).toString());
    return out;
}

// Each field as it comes back from a written line. Decoded as the program
// decodes (decodeUtf8), here and for whole lines: QString::fromUtf8 would
// drop a leading U+FEFF, which in a line is a character like any other
// (only a file's first byte-order mark is skipped).
QStringList throughUtf8(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out.append(decodeUtf8(f.toUtf8()));
    return out;
}

// The line as the transcript writes it: the fields joined as UTF-8.
QString rebuilt(const LineFields &fields, QChar separator, qsizetype index, const QString &word)
{
    std::vector<QByteArray> utf8;
    fields.toUtf8(&utf8);
    std::string out;
    LineFields::join(out, utf8, qsizetype(utf8.size()), char(separator.unicode()), index, word.toUtf8());
    return decodeUtf8(QByteArrayView(out.data(), qsizetype(out.size())));
}

// The scanner's fields, where it answers, are the full rules' fields.
template<int wanted>
void checkScan(const QByteArray &utf8)
{
    LineFields::Scanned scanned;
    if (!LineFields::scan<wanted>(utf8, &scanned))
        return;
    LineFields full;
    const QString text = decodeUtf8(utf8);
    full.split(text);
    FUZZ_CHECK(scanned.count() == std::min<qsizetype>(full.count(), wanted));
    for (int i = 0; i < scanned.count(); ++i)
        FUZZ_CHECK(decodeUtf8(scanned[i]) == full.at(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input's bytes are taken as UTF-16 code units; a 0xFFFF unit, if
    // any, divides the line from the word that is put in as field 4.
    const QString all(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const qsizetype divider = all.indexOf(QChar(0xFFFF));
    const QString line = divider < 0 ? all : all.left(divider);
    const QString word = divider < 0 ? QStringLiteral("Word") : all.mid(divider + 1);

    LineFields fields;
    fields.split(line);
    const QStringList split = fieldsOf(fields);
    FUZZ_CHECK(split == referenceSplit(line));
    for (const QString &f : split)
        FUZZ_CHECK(!f.contains(QChar(0)));

    // Six fields are required; the error names the first one missing, 2 at least.
    const QString missing = errorOf([&] { fields.requireSixFields(); });
    if (split.size() >= 6)
        FUZZ_CHECK(missing.isEmpty());
    else
        FUZZ_CHECK(missing == QStringLiteral("List index out of bounds (%1)").arg(qMax(qsizetype(2), split.size())));
    FUZZ_CHECK(errorOf([&] { fields.at(split.size()); })
               == QStringLiteral("List index out of bounds (%1)").arg(split.size()));
    FUZZ_CHECK(errorOf([&] { fields.at(-1); }) == QStringLiteral("List index out of bounds (-1)"));

    // Rebuilt with either separator, the line splits into the same fields,
    // field 4 being the word put in (a word never holds a NUL: it would end
    // the line).
    QString putIn = word;
    putIn.truncate(putIn.indexOf(QChar(0)) < 0 ? putIn.size() : putIn.indexOf(QChar(0)));
    for (QChar separator : {QChar(u' '), QChar(u'\t')}) {
        const QString unchanged = rebuilt(fields, separator, -1, {});
        LineFields again;
        again.split(unchanged);
        FUZZ_CHECK(fieldsOf(again) == throughUtf8(split));

        if (split.size() > 4) {
            QStringList expected = split;
            expected[4] = putIn;
            const QString withWord = rebuilt(fields, separator, 4, putIn);
            again.split(withWord);
            FUZZ_CHECK(fieldsOf(again) == throughUtf8(expected));
        }
    }

    const QByteArray utf8 = line.toUtf8();
    checkScan<LineFields::wordFields>(utf8);
    checkScan<LineFields::maxScannedFields>(utf8);
    return 0;
}
