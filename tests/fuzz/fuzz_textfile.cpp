// Reading a text file into a word list: any bytes either give exactly the
// lines that an independent strict UTF-8 decoder gives, or the decoding
// message with the list untouched. Lines read survive a write and a read.

#include "FuzzSupport.h"
#include "TestFixture.h"

#include "TextFile.h"
#include "VelkaroError.h"
#include "WordComparison.h"
#include "SortedWordList.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

// Strict UTF-8 to UTF-16, written from the well-formedness table of the
// Unicode standard (table 3-7), independently of Qt's decoder. Returns
// nothing for any ill-formed sequence.
std::optional<QString> decodeStrict(const unsigned char *p, size_t size)
{
    QString out;
    size_t i = 0;
    auto continuation = [&](size_t at, unsigned char low, unsigned char high) {
        return at < size && p[at] >= low && p[at] <= high;
    };
    while (i < size) {
        const unsigned char b = p[i];
        char32_t cp;
        size_t length;
        if (b <= 0x7F) {
            cp = b;
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!continuation(i + 1, 0x80, 0xBF))
                return std::nullopt;
            cp = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = b == 0xED ? 0x9F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2, 0x80, 0xBF))
                return std::nullopt;
            cp = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2, 0x80, 0xBF)
                || !continuation(i + 3, 0x80, 0xBF))
                return std::nullopt;
            cp = b & 0x07;
            length = 4;
        } else {
            return std::nullopt;
        }
        for (size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (p[i + k] & 0x3F);
        if (cp >= 0x10000) {
            out += QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out += QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out += QChar(char16_t(cp));
        }
        i += length;
    }
    return out;
}

// The lines of a decoded text: breaks at CR LF, LF and CR; a final break
// adds no line.
QStringList linesOf(const QString &text)
{
    QStringList lines;
    QString current;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            i += (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
            continue;
        }
        current += c;
        ++i;
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = FuzzSupport::writeScratch(QStringLiteral("input.txt"), bytes);

    const size_t skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const std::optional<QString> text = decodeStrict(data + skip, size - skip);

    const QString sentinel = QStringLiteral("sentinel");
    TextLines plain;
    plain.add(sentinel);
    SortedWordList sorted;
    sorted.add(sentinel);
    const QString plainError = errorOf([&] { plain = TextFile::read(file); });
    const QString sortedError = errorOf([&] { sorted.assign(TextFile::read(file)); });

    if (!text) {
        FUZZ_CHECK(plainError == noMappingMessage());
        FUZZ_CHECK(sortedError == noMappingMessage());
        FUZZ_CHECK(plain.entries() == QStringList{sentinel});
        FUZZ_CHECK(sorted.entries() == QStringList{sentinel});
        return 0;
    }
    FUZZ_CHECK(plainError.isEmpty());
    FUZZ_CHECK(sortedError.isEmpty());
    const QStringList lines = linesOf(*text);
    FUZZ_CHECK(plain.entries() == lines);

    // The sorted list: strictly ascending, and for each group of equal lines
    // exactly the first spelling in the file.
    for (qsizetype i = 1; i < sorted.count(); ++i)
        FUZZ_CHECK(WordComparison::compare(sorted.at(i - 1), sorted.at(i)) < 0);
    std::vector<bool> met(size_t(sorted.count()), false);
    for (const QString &line : lines) {
        const qsizetype at = sorted.indexOf(line);
        FUZZ_CHECK(at >= 0);
        if (!met[size_t(at)]) {
            FUZZ_CHECK(sorted.at(at) == line);
            met[size_t(at)] = true;
        }
    }
    for (bool m : met)
        FUZZ_CHECK(m);

    // What was read is written and read back unchanged.
    const QString copy = FuzzSupport::scratchFolder() + QStringLiteral("/copy.txt");
    TextFile::write(copy, plain);
    FUZZ_CHECK(TextFile::readLines(copy) == lines);
    return 0;
}
