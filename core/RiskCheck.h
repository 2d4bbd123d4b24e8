#pragma once

#include "CapitalsLearner.h"
#include "WordDictionary.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Which entries of a capital-word list are risky: names that are also
// common words (Will, May, Bank), whose capital helps in one sentence and
// hurts in the next. It judges by the hand-corrected transcripts the list
// was learned from, when given, and by a word list of the language (see
// CapitalsLearner::riskOf for the rule, WordDictionary for the word list).
class RiskCheck
{
public:
    void learnFrom(const QString &correctedFile) { m_learner.addFile(correctedFile); }
    void useDictionary(WordDictionary dictionary) { m_dictionary = std::move(dictionary); }
    bool hasDictionary() const { return m_dictionary.has_value(); }

    // Why the entry is risky; empty when it is not.
    QStringList reasons(QStringView entry)
    {
        return m_learner.riskOf(entry, m_dictionary ? &*m_dictionary : nullptr);
    }

private:
    CapitalsLearner m_learner;
    std::optional<WordDictionary> m_dictionary;
};
