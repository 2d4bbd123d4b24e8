#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdio>

// Nothing is printed to a null stream.
void print(std::FILE *stream, const QString &text);
void printBytes(std::FILE *stream, QByteArrayView bytes);

// Where a transcript's rows go: standard output, unless they are to be kept
// `apart` from it (the result or a diff goes there, or into a stream); then
// standard error, unless the result is written there too and it is not a
// terminal: then nowhere (nullptr), so that they never end up inside it.
std::FILE *rowsStream(const QString &output, bool apart);
