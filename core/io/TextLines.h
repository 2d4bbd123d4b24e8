#pragma once

#include "BulkMemory.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

// The lines of a text, in order, each kept as well-formed UTF-8: a
// transcript's million lines cost a view each into the file's bytes rather
// than a string each. Rewritten or added lines go into the list's own arena.
//
// As a word list it is the plain kind: adding appends, lines are kept as they
// are, repeats included, and an index outside 0 .. count-1 raises
// "List index out of bounds (i)".
class TextLines
{
public:
    TextLines() = default;

    // Checks that `utf8` is well-formed UTF-8 and cuts it into lines at CR LF,
    // LF or CR (a final break adds no empty line; LF CR is two breaks). The
    // lines point into `bytes`, which the list keeps. Raises the decoding
    // message on malformed input.
    static TextLines cut(std::shared_ptr<BulkMemory::Block> bytes, QByteArrayView utf8);
    // The same for text that is already decoded.
    static TextLines cut(QStringView text);
    // Lines already cut (by TextLines::cutInto), pointing into `bytes`,
    // which the list keeps.
    static TextLines adopt(std::shared_ptr<BulkMemory::Block> bytes, BulkMemory::Vector<QByteArrayView> lines,
                           bool lastLineEnded);
    // The same rules, appending the lines of `utf8` to `lines` (views into
    // it, nothing kept); false for malformed UTF-8.
    static bool cutInto(QByteArrayView utf8, BulkMemory::Vector<QByteArrayView> &lines);

    qsizetype count() const { return qsizetype(m_lines.size()); }
    // Whether the text that was cut ended with a line break (or was empty).
    bool lastLineEnded() const { return m_lastLineEnded; }
    bool isEmpty() const { return m_lines.empty(); }

    // Line i, decoded; a U+FEFF at its start is kept as a character.
    QString at(qsizetype i) const;
    QStringList entries() const;
    // Line i as UTF-8, valid until the list changes.
    QByteArrayView utf8At(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < count());
        return m_lines[size_t(i)];
    }

    void add(QStringView line);
    void replace(qsizetype i, QStringView line);
    // The same with well-formed UTF-8, which is copied.
    void replaceUtf8(qsizetype i, QByteArrayView utf8);
    // The same with bytes this list holds already (an earlier text of a
    // line), which are not copied again.
    void restoreUtf8(qsizetype i, QByteArrayView own);
    void remove(qsizetype i);
    void clear();

    // Every line followed by CR LF, the last one too.
    QString text() const;

private:
    void checkIndex(qsizetype i) const;
    QByteArrayView store(QByteArrayView utf8);

    BulkMemory::Vector<QByteArrayView> m_lines;
    BulkMemory::Arena m_arena;
    bool m_lastLineEnded = true;
};

// The text of well-formed UTF-8 bytes; unlike QString::fromUtf8 it keeps a
// leading U+FEFF, which inside a file is a character like any other.
QString decodeUtf8(QByteArrayView utf8);

// The decoding failure's message, which callers and tests match against.
QString noMappingMessage();
