#pragma once

#include "CapitalsLearner.h"
#include "WordDictionary.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

// Which entries of a capital-word list are risky: names that are also
// common words (Will, May, Bank), whose capital helps in one sentence and
// hurts in the next. It judges by the hand-corrected transcripts the list
// was learned from, when given, and by a word list of the language (see
// CapitalsLearner::riskOf for the rule, WordDictionary for the word list).
class RiskCheck
{
public:
    void learnFrom(const QString &correctedFile) { m_learner.addFile(correctedFile); }
    void useDictionary(WordDictionary dictionary)
    {
        m_dictionary = std::make_shared<const WordDictionary>(std::move(dictionary));
    }
    // One word list read once serves every check of a run (the window's).
    void useDictionary(std::shared_ptr<const WordDictionary> dictionary) { m_dictionary = std::move(dictionary); }
    bool hasDictionary() const { return m_dictionary != nullptr; }
    bool hasLines() const { return m_learner.hasLines(); }

    // Why the entry is risky; empty when it is not.
    QStringList reasons(QStringView entry)
    {
        return m_learner.riskOf(entry, m_dictionary.get());
    }

private:
    CapitalsLearner m_learner;
    std::shared_ptr<const WordDictionary> m_dictionary;
};
