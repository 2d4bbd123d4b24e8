// Line splitting: any UTF-16 text (lone surrogates, NULs and marks included)
// splits as a plain reading of the rules does, and a line rebuilt from its
// fields, with any word put in as field 4, splits into the same fields.

#include "FuzzSupport.h"
#include "TestHelpers.h"

#include "LineFields.h"
#include "VelkaroError.h"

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
        const QString unchanged = fields.joined(separator, -1, {});
        LineFields again;
        again.split(unchanged);
        FUZZ_CHECK(fieldsOf(again) == split);

        if (split.size() > 4) {
            QStringList expected = split;
            expected[4] = putIn;
            const QString rebuilt = fields.joined(separator, 4, putIn);
            again.split(rebuilt);
            FUZZ_CHECK(fieldsOf(again) == expected);
        }
    }
    return 0;
}
