#pragma once

#include "Session.h"
#include "TextSession.h"

#include <QJsonArray>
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
class Report
{
public:
    explicit Report(RiskCheck &risk) : m_risk(risk) {}

    void setLeftOut(const QStringList &entries) { m_leftOut = entries; }
    void addCtm(const QString &transcript, const qsizetype (&rows)[5], const Session &session,
                const Session::Replacements &done);
    void addText(const QString &transcript, const qsizetype (&rows)[5],
                 const std::vector<TextSession::WordChange> &changes);
    // Through the one atomic writer.
    void write(const QString &fileName) const;

private:
    struct Hit
    {
        qsizetype line;
        QString before;
        QString after;
    };
    void add(const QString &transcript, const qsizetype (&rows)[5],
             const std::vector<std::pair<std::pair<QString, bool>, Hit>> &hits);

    RiskCheck &m_risk;
    QStringList m_leftOut;
    QJsonArray m_transcripts;
};
