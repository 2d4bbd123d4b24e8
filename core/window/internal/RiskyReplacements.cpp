/*
 * Sorts the changes of one pass into entries of hits, lets a review change their ticks, and sends
 * the session what that changes. A line counts as replaced only while both its entry and its hit
 * are ticked; the counts and the remaining memo are worked out from those ticks at each call. The
 * constructor settles the entries and their order. review() hands them out by index and apply()
 * reads the answer back by the same index.
 */
#include "RiskyReplacements.h"

#include "RiskCheck.h"

#include <algorithm>

RiskyReplacements::RiskyReplacements(const Changes &done, QStringList memo, RiskCheck *risk)
    : m_memo(std::move(memo))
    , m_linesRewritten(done.byTheList())
{
    // Each word entry is judged once, however often it matched: the index
    // of its Entry, or `safe`.
    constexpr qsizetype unjudged = -2;
    constexpr qsizetype safe = -1;
    std::vector<qsizetype> judged(size_t(done.entryCount()), unjudged);
    Entry group{sentenceGroupName(), {QStringLiteral("a capital where a sentence starts")}, true, {}, true};
    group.hits.reserve(size_t(done.sentenceStarts()));
    // The memo's line of each match: a name's lines share one.
    size_t match = size_t(-1);
    for (const Change &change : done.records()) {
        if (!change.byTheList()) {
            // No line of the memo: the list did not write them.
            group.hits.push_back(Hit{size_t(-1), change, true});
            continue;
        }
        // The counter starts at the largest size_t, so the first match wraps it to 0. It advances
        // before the filters below, because names and safe entries have a memo line too.
        if (change.startsMatch)
            ++match;
        if (!risk || change.why == Change::Why::Name || !change.startsMatch)
            continue;
        qsizetype &entry = judged[size_t(change.entry)];
        if (entry == unjudged) {
            const QString text = done.entryText(change);
            QStringList reasons = risk->reasons(text);
            if (reasons.isEmpty()) {
                entry = safe;
            } else {
                // The index is taken before the push: with two entries stored the new one gets 2,
                // and later matches of the same word find it in `judged`.
                entry = qsizetype(m_entries.size());
                m_entries.push_back(Entry{text, std::move(reasons), true, {}});
            }
        }
        if (entry >= 0)
            m_entries[size_t(entry)].hits.push_back(Hit{match, change, true});
    }
    // Pushed after the loop, so the group is last and back() finds it; without hits there is no
    // group.
    if (!group.hits.empty()) {
        m_entries.push_back(std::move(group));
        m_sentenceGroup = true;
    }
}

QString RiskyReplacements::sentenceGroupName()
{
    return QStringLiteral("Sentence starts");
}

qsizetype RiskyReplacements::sentenceStartCount() const
{
    return m_sentenceGroup ? qsizetype(m_entries.back().hits.size()) : 0;
}

qsizetype RiskyReplacements::sentenceStartsKept() const
{
    if (!m_sentenceGroup)
        return 0;
    const Entry &e = m_entries.back();
    return std::count_if(e.hits.begin(), e.hits.end(), [&e](const Hit &hit) { return replaced(e, hit); });
}

RiskReview RiskyReplacements::review(Session &session, int around) const
{
    RiskReview review;
    review.entries.reserve(m_entries.size());
    qsizetype hits = 0;
    for (const Entry &e : m_entries) {
        RiskReview::Entry entry;
        entry.entry = e.entry;
        entry.reasons = e.reasons;
        entry.hits = qsizetype(e.hits.size());
        // Counts the hits' own ticks only: an unticked entry whose three hits are ticked gives 0
        // here, and `ticked` tells the rest.
        entry.putBack = std::count_if(e.hits.begin(), e.hits.end(), [](const Hit &hit) { return !hit.ticked; });
        entry.ticked = e.ticked;
        entry.sentenceStarts = e.sentenceStarts;
        review.entries.push_back(std::move(entry));
        hits += qsizetype(e.hits.size());
    }
    // The review comes in as an argument, since a reference to the local one would dangle after
    // the return.
    review.loader = [this, &session, around](RiskReview &r, size_t i) { load(session, around, r, i); };
    if (hits <= loadedHits) {
        for (size_t i = 0; i < review.entries.size(); ++i)
            review.load(i);
    }
    return review;
}

void RiskyReplacements::load(Session &session, int around, RiskReview &review, size_t i) const
{
    if (i >= m_entries.size() || i >= review.entries.size())
        return;
    const Entry &e = m_entries[i];
    RiskReview::Entry &entry = review.entries[i];
    // Loading again replaces the occurrences. They follow the order of the hits, which apply()
    // relies on to match tick k to hit k.
    entry.occurrences.clear();
    entry.occurrences.reserve(e.hits.size());
    for (const Hit &hit : e.hits) {
        Session::Context context = session.contextOf(hit.change.line, around);
        RiskReview::Occurrence o;
        o.line = hit.change.line;
        o.time = std::move(context.time);
        o.before = std::move(context.before);
        o.after = std::move(context.after);
        o.original = session.deCTM().spelling(hit.change.before);
        o.replacement = session.deCTM().spelling(hit.change.after);
        o.ticked = hit.ticked;
        entry.occurrences.push_back(std::move(o));
    }
    entry.loaded = true;
}

bool RiskyReplacements::apply(Session &session, const RiskReview &answer)
{
    std::vector<Change> putBack;
    std::vector<Change> again;
    // Entries beyond the end of a shorter answer keep their ticks.
    const size_t entries = std::min(m_entries.size(), answer.entries.size());
    for (size_t i = 0; i < entries; ++i) {
        Entry &e = m_entries[i];
        const RiskReview::Entry &a = answer.entries[i];
        // Noted before any tick changes, since the entry's own tick decides for all its hits.
        std::vector<bool> was;
        was.reserve(e.hits.size());
        for (const Hit &hit : e.hits)
            was.push_back(replaced(e, hit));
        e.ticked = a.ticked;
        // Occurrences never loaded were never shown: their ticks stay.
        const size_t hits = a.loaded ? std::min(e.hits.size(), a.occurrences.size()) : 0;
        for (size_t k = 0; k < hits; ++k)
            e.hits[k].ticked = a.occurrences[k].ticked;
        // Covers hits that were never loaded too, because the entry's tick moves them. Unticking
        // an entry of three hits, one already unticked, puts back two.
        for (size_t k = 0; k < e.hits.size(); ++k) {
            const bool now = replaced(e, e.hits[k]);
            if (was[k] && !now)
                putBack.push_back(e.hits[k].change);
            else if (!was[k] && now)
                again.push_back(e.hits[k].change);
        }
    }
    session.revert(putBack);
    session.reapply(again);
    return !putBack.empty() || !again.empty();
}

QStringList RiskyReplacements::memoLines() const
{
    std::vector<bool> gone(size_t(m_memo.size()), false);
    bool any = false;
    for (const Entry &e : m_entries) {
        for (const Hit &hit : e.hits) {
            // A sentence start has the largest size_t as its match, so the bound leaves it out.
            if (!replaced(e, hit) && hit.match < gone.size()) {
                gone[hit.match] = true;
                any = true;
            }
        }
    }
    if (!any)
        return m_memo;
    QStringList lines;
    lines.reserve(m_memo.size());
    for (qsizetype i = 0; i < m_memo.size(); ++i) {
        if (!gone[size_t(i)])
            lines.append(m_memo.at(i));
    }
    return lines;
}

qsizetype RiskyReplacements::replacedEntryCount() const
{
    return std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &e) {
        return !e.sentenceStarts && std::any_of(e.hits.begin(), e.hits.end(), [&e](const Hit &hit) { return replaced(e, hit); });
    });
}

qsizetype RiskyReplacements::linesRewritten() const
{
    qsizetype n = m_linesRewritten;
    for (const Entry &e : m_entries) {
        if (e.sentenceStarts)
            continue;
        // Each hit not replaced takes off one line: 10 rewritten and an unticked entry of three
        // hits leave 7.
        for (const Hit &hit : e.hits)
            n -= replaced(e, hit) ? 0 : 1;
    }
    return n;
}
