#pragma once

#include "WordList.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

// Every distinct spelling of a word met in the transcripts, numbered from 0
// in the order met. A transcript of a million lines holds some tens of
// thousands of spellings, so whatever costs a collation, a decoding or an
// allocation is done once per spelling through this table, never per line.
class SpellingTable
{
public:
    // The number of the spelling given as UTF-8, numbering it when new.
    qint32 intern(QByteArrayView utf8);

    qsizetype count() const { return m_bytes.count(); }
    QByteArrayView utf8(qint32 id) const { return m_bytes.utf8At(id).view(); }
    QString text(qint32 id) const { return m_bytes.at(id); }

private:
    void grow();

    WordList m_bytes{WordList::Kind::Plain};
    std::vector<quint32> m_hashes;
    // Open addressing: spelling numbers, -1 for a free slot.
    std::vector<qint32> m_slots;
};
