#pragma once

#include "Session.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class RiskCheck;

// The --report of a run, as JSON: for each transcript its five rows and,
// for every entry of the list that matched, its hits, whether it is risky
// and why, and each rewritten line's number (from 1), old word and new word.
//
//   {"transcripts": [{"transcript": "a.ctm", "rows": [...],
//     "entries": [{"entry": "Utrecht", "name": false, "hits": 2, "risky": false,
//                  "why": [], "lines": [{"line": 3, "old": "utrecht", "new": "Utrecht"}]}]}],
//    "leftOut": ["Will"]}
//
// With --sentence-starts a CTM transcript's object also lists, apart from
// the entries, "sentenceStarts": [{"line": 1, "old": "so", "new": "So",
// "why": "sentence start"}].
//
// Written as it goes rather than through QJsonDocument: for the benchmark's
// million lines (20,000 rewritten) the QJsonObjects cost 85 % of the whole
// run's time, this writer a few percent.
class Report
{
public:
    explicit Report(RiskCheck &risk) : m_risk(risk) {}

    void setLeftOut(const QStringList &entries) { m_leftOut = entries; }
    void add(const QString &transcript, const qsizetype (&rows)[5], const Changes &changes);
    // Through the one atomic writer.
    void write(const QString &fileName) const;

private:
    struct Hit
    {
        qsizetype line;
        QByteArrayView before; // UTF-8, held by the changes' transcript
        QByteArrayView after;
    };
    struct Entry
    {
        QString text;
        bool name = false;
        std::vector<Hit> hits;
    };
    void addTranscript(const QString &transcript, const qsizetype (&rows)[5], const std::vector<Entry> &entries,
                       const std::vector<Hit> &sentenceStarts);
    void appendHit(const Hit &hit);
    void appendNumber(qsizetype n);

    RiskCheck &m_risk;
    QStringList m_leftOut;
    // The transcripts' objects, joined by commas.
    QByteArray m_transcripts;
};
