#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdio>

class Session;
class TextTranscript;
namespace TextFile {
struct Format;
}

void print(std::FILE *stream, const QString &text);
void printBytes(std::FILE *stream, QByteArrayView bytes);

// Whether writing the result to `fileName` would put it where standard
// output goes, or into anything but a regular file (a device, a pipe): the
// rows must not go to standard output then, or they would end up inside
// the result, or after it in the same stream.
bool writesToAStream(const QString &fileName);

// `--output -`: the result is written straight to standard output, as a
// stream (there is no file to replace whole). A failing write raises
// "Stream write error".
void writeToStandardOutput(const Session &session, const TextFile::Format &format);
void writeToStandardOutput(const TextTranscript &transcript);
