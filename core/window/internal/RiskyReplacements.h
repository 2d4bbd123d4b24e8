#pragma once

#include "RiskReview.h"
#include "Session.h"

#include <QString>
#include <QStringList>

#include <vector>

class RiskCheck;

// The risky replacements of one "Process", kept for the user to review
// before saving: the single-word entries that matched and that the risk
// check calls risky (a name is never risky), the lines each rewrote, and
// which of them the user has put back since. The capitals the pass wrote
// at sentence starts are one more group, last, that can be put back the
// same way; they are not the list's work, so neither the memo nor row 4
// nor the risky entries' count holds them. Valid as long as the session
// holds the transcript of that pass.
class RiskyReplacements
{
public:
    // `memo` is the pass's "Words to be replaced", one line per match.
    // Without a risk check no entry is risky.
    RiskyReplacements(const Changes &done, QStringList memo, RiskCheck *risk);

    // The risky entries (the sentence-start group aside).
    qsizetype entryCount() const { return qsizetype(m_entries.size()) - (m_sentenceGroup ? 1 : 0); }
    bool isEmpty() const { return m_entries.empty(); }
    // The sentence starts the pass wrote, and of them those that stay.
    qsizetype sentenceStartCount() const;
    qsizetype sentenceStartsKept() const;

    // The group's caption and reason in the review.
    static QString sentenceGroupName();

    // Every risky entry, ticked as it now stands, and a loader of its
    // occurrences with `around` words of context on either side. Up to
    // `loadedHits` occurrences in all come loaded; beyond, none do. The
    // review must not outlive this object or the session.
    static constexpr qsizetype loadedHits = 1000;
    RiskReview review(Session &session, int around = 3) const;
    // Makes the transcript follow the ticks of `answer` (a review given by
    // review(), its ticks changed): an occurrence unticked goes back as it
    // was before the pass, one ticked again as the pass wrote it. Returns
    // whether a line changed.
    bool apply(Session &session, const RiskReview &answer);

    // "Words to be replaced" and row 4 as they now stand: the pass's, less
    // what was put back.
    QStringList memoLines() const;
    // The risky entries of which at least one line stays replaced.
    qsizetype replacedEntryCount() const;
    qsizetype linesRewritten() const;

private:
    struct Hit
    {
        size_t match; // its line in the memo
        Change change;
        bool ticked = true;
    };
    struct Entry
    {
        QString entry;
        QStringList reasons;
        bool ticked = true;
        std::vector<Hit> hits;
        bool sentenceStarts = false;
    };
    static bool replaced(const Entry &entry, const Hit &hit) { return entry.ticked && hit.ticked; }
    void load(Session &session, int around, RiskReview &review, size_t i) const;

    std::vector<Entry> m_entries; // the sentence-start group last
    bool m_sentenceGroup = false;
    QStringList m_memo;
    qsizetype m_linesRewritten = 0; // by the pass
};
