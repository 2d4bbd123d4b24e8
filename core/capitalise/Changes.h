#pragma once

#include "BulkMemory.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

class SpellingTable;

// One word that a pass wrote: where, what it read before and after, and
// why. The window's review, velkaro-cli's --report and its --diff all read
// these, whether the transcript was a CTM or a text.
struct Change
{
    enum class Why : quint8 { Word, Name, SentenceStart };

    qsizetype line = 0; // of the file, from 0
    qint32 before = 0;  // spellings: see Changes::text
    qint32 after = 0;
    // The list's word or name that matched (see Changes::entryText); -1 at
    // a sentence start, which the list did not write.
    qint32 entry = -1;
    Why why = Why::Word;
    // Whether this is the first line of what matched: a name covers a line
    // a word, and the memo and the review show it once.
    bool startsMatch = true;
    // The whole line as it stood before, as UTF-8; held by the transcript
    // as long as it is the session's (for putting it back and for --diff).
    QByteArrayView lineBefore;

    bool byTheList() const { return why != Why::SentenceStart; }
};

// Everything one pass wrote, in the order written (the transcript's), and
// what stopped it, if anything did.
class Changes
{
public:
    // The words before and after are spellings of `spellings`, valid as long
    // as the transcript they belong to; without it, the records keep their
    // spellings themselves (see keep()).
    explicit Changes(const BulkMemory::Vector<QByteArrayView> *spellings = nullptr);
    Changes(Changes &&) noexcept;
    Changes &operator=(Changes &&) noexcept;
    ~Changes();

    const std::vector<Change> &records() const { return m_records; }
    bool isEmpty() const { return m_records.empty(); }
    // The lines the list rewrote (the fifth row), and the capitals written
    // at sentence starts.
    qsizetype byTheList() const { return qsizetype(m_records.size()) - m_sentenceStarts; }
    qsizetype sentenceStarts() const { return m_sentenceStarts; }

    QByteArrayView text(qint32 spelling) const { return (*m_spellings)[size_t(spelling)]; }
    QByteArrayView before(const Change &change) const { return text(change.before); }
    QByteArrayView after(const Change &change) const { return text(change.after); }
    // The list's word or name as it matched; empty at a sentence start.
    QString entryText(const Change &change) const { return change.entry < 0 ? QString() : m_entries.at(change.entry); }
    qsizetype entryCount() const { return m_entries.size(); }

    // What stopped the pass; the records up to there stand.
    std::exception_ptr failure;

    // --- Recording, as the pass goes

    // `key` tells the list's entries apart (a word's and a name's numbers
    // must differ); `entryText` is asked for once per entry.
    template<typename Text>
    void add(Change change, qint64 key, Text entryText)
    {
        if (change.byTheList()) {
            auto known = m_entryOf.constFind(key);
            if (known == m_entryOf.constEnd()) {
                known = m_entryOf.insert(key, qint32(m_entries.size()));
                m_entries.append(entryText());
            }
            change.entry = *known;
        } else {
            change.entry = -1;
            ++m_sentenceStarts;
        }
        m_records.push_back(change);
    }
    // For records that keep their spellings themselves.
    qint32 keep(QByteArrayView utf8);

private:
    std::vector<Change> m_records;
    qsizetype m_sentenceStarts = 0;
    QStringList m_entries;
    QHash<qint64, qint32> m_entryOf;
    std::unique_ptr<SpellingTable> m_own;
    const BulkMemory::Vector<QByteArrayView> *m_spellings;
};
