#include "Report.h"

#include "AtomicFile.h"
#include "RiskCheck.h"

#include <QJsonDocument>
#include <QJsonObject>

void Report::addCtm(const QString &transcript, const qsizetype (&rows)[5], const Session &session,
                    const Session::Replacements &done)
{
    std::vector<std::pair<std::pair<QString, bool>, Hit>> hits;
    size_t line = 0;
    for (const Session::Match &match : done.matches) {
        const QString entry = session.matchText(match);
        for (qint32 k = 0; k < match.lines && line < done.lines.size(); ++k, ++line) {
            const Session::LineChange &change = done.lines[line];
            hits.push_back({{entry, match.name},
                            Hit{change.line + 1, session.deCTM().spelling(change.before),
                                session.deCTM().spelling(change.after)}});
        }
    }
    add(transcript, rows, hits);
}

void Report::addText(const QString &transcript, const qsizetype (&rows)[5],
                     const std::vector<TextSession::WordChange> &changes)
{
    std::vector<std::pair<std::pair<QString, bool>, Hit>> hits;
    for (const TextSession::WordChange &change : changes)
        hits.push_back({{change.entry, change.name}, Hit{change.line + 1, change.before, change.after}});
    add(transcript, rows, hits);
}

void Report::add(const QString &transcript, const qsizetype (&rows)[5],
                 const std::vector<std::pair<std::pair<QString, bool>, Hit>> &hits)
{
    // Each entry once, in the order of its first hit.
    QStringList order;
    QHash<QString, QJsonObject> entries;
    QHash<QString, QJsonArray> lines;
    for (const auto &[what, hit] : hits) {
        const auto &[entry, name] = what;
        if (!entries.contains(entry)) {
            order.append(entry);
            QJsonObject o;
            o[QStringLiteral("entry")] = entry;
            o[QStringLiteral("name")] = name;
            const QStringList why = name ? QStringList() : m_risk.reasons(entry);
            o[QStringLiteral("risky")] = !why.isEmpty();
            o[QStringLiteral("why")] = QJsonArray::fromStringList(why);
            entries.insert(entry, o);
        }
        QJsonObject l;
        l[QStringLiteral("line")] = double(hit.line);
        l[QStringLiteral("old")] = hit.before;
        l[QStringLiteral("new")] = hit.after;
        lines[entry].append(l);
    }
    QJsonArray entryArray;
    for (const QString &entry : std::as_const(order)) {
        QJsonObject o = entries.value(entry);
        o[QStringLiteral("hits")] = double(lines.value(entry).size());
        o[QStringLiteral("lines")] = lines.value(entry);
        entryArray.append(o);
    }
    QJsonArray rowArray;
    for (qsizetype r : rows)
        rowArray.append(double(r));
    QJsonObject t;
    t[QStringLiteral("transcript")] = transcript;
    t[QStringLiteral("rows")] = rowArray;
    t[QStringLiteral("entries")] = entryArray;
    m_transcripts.append(t);
}

void Report::write(const QString &fileName) const
{
    QJsonObject all;
    all[QStringLiteral("transcripts")] = m_transcripts;
    all[QStringLiteral("leftOut")] = QJsonArray::fromStringList(m_leftOut);
    AtomicFile file(fileName, AtomicFile::WriteFailure::StreamWriteError);
    file.write(QJsonDocument(all).toJson());
    file.commit();
}
