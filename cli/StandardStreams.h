#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdio>

// At start-up: puts /dev/null on any of descriptors 0, 1 and 2 that is
// closed, and makes the program's end check every write to standard output
// (and standard error): a failed one ends the run with "write error: ..."
// and status 1, as GNU tools do.
void guardStandardStreams();
bool standardInputClosed();
bool standardOutputClosed();
// For output that went to descriptor 1 by other means than stdout.
void noteStandardOutputWritten();

// A file name as printed on a line of its own or in a message: a line
// break, carriage return or backslash in it is written \n, \r or \\, so
// that no name can end its line and pass for a row or message of its own.
QString shownName(const QString &name);

// Nothing is printed to a null stream. A failed write or flush is noted for
// the end of the run.
void print(std::FILE *stream, const QString &text);
void printBytes(std::FILE *stream, QByteArrayView bytes);
void flush(std::FILE *stream);

// Where a transcript's rows go: standard output, unless they are to be kept
// `apart` from it (the result or a diff goes there, or into a stream); then
// standard error, unless the result is written there too and it is not a
// terminal: then nowhere (nullptr), so that they never end up inside it.
std::FILE *rowsStream(const QString &output, bool apart);
