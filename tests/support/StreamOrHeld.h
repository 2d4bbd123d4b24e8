#pragma once

#include "TextFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class SentenceStarts;
class Session;

// One transcript taken through a session's verbs either held whole (as the
// window does) or streamed a piece at a time (as velkaro-cli does with
// files): the two must agree on everything a user sees.
struct TranscriptRun
{
    QByteArray bytes; // what was written
    QList<qsizetype> rows; // the five rows, then the sentence starts written
    QString failure;
    QStringList unique; // deWoordenU afterwards
    qsizetype words = 0;
};

// Held: read `pieceSize` bytes at a time, then opened, processed and saved.
// `starts`, when given, also writes capitals at sentence starts.
TranscriptRun runHeld(Session &session, const QString &in, const QString &out, qsizetype pieceSize,
                      const SentenceStarts *starts, TextFile::Format format);
// Streamed, `readSize` bytes at a time, and taken in by the session.
TranscriptRun runStreamed(Session &session, const QString &in, const QString &out, qsizetype readSize,
                          const SentenceStarts *starts, TextFile::Format format);
