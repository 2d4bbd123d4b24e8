#pragma once

#include "WordList.h"

#include <QString>
#include <QStringList>

// Transcripts and capital-word files are read and written whole, one entry a
// line, always as UTF-8.
namespace TextFile {

// How a written file ends its lines and whether it starts with a byte-order
// mark. Velkaro always writes Windows-style files; Unix tools get `plain`.
struct Format
{
    bool byteOrderMark = true;
    bool crlf = true;
};

// The file's lines: a leading UTF-8 byte-order mark is skipped, the rest must
// be well-formed UTF-8, and lines end at CR LF, LF or CR (a final break adds
// no empty line). Raises "Cannot open file ..." or the decoding message.
QStringList readLines(const QString &fileName);
// The same as UTF-8 lines over the file's bytes, without decoding them.
Utf8Lines readText(const QString &fileName);

// Reads the file into `list` through the list's own add, so a sorted list
// keeps the first spelling of each word. On failure `list` is untouched.
void read(const QString &fileName, WordList &list);

// Writes every entry followed by a line break, after a byte-order mark. The
// new content replaces the old file only once it is complete, so a failing
// write leaves the file as it was.
void write(const QString &fileName, const QStringList &lines, Format format = {});
void write(const QString &fileName, const WordList &list, Format format = {});

// The decoding failure's message, which callers and tests match against.
QString noMappingMessage();

} // namespace TextFile
