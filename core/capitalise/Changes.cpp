#include "Changes.h"

#include "SpellingTable.h"

Changes::Changes(const BulkMemory::Vector<QByteArrayView> *spellings)
    : m_spellings(spellings)
{
}

Changes::Changes(Changes &&) noexcept = default;
Changes &Changes::operator=(Changes &&) noexcept = default;
Changes::~Changes() = default;

qint32 Changes::keep(QByteArrayView utf8)
{
    Q_ASSERT(!m_spellings || m_own);
    // Made at the first word kept: most Changes never keep one.
    if (!m_own) {
        m_own = std::make_unique<SpellingTable>();
        m_spellings = &m_own->all();
    }
    return m_own->intern(utf8);
}
