#include "VelkaroLogic.h"

#include "CapitalsLearner.h"
#include "FileNames.h"
#include "IVelkaroDisplay.h"
#include "LearnReview.h"
#include "LineFields.h"
#include "RiskCheck.h"
#include "RiskReview.h"
#include "RiskyReplacements.h"
#include "SentenceLearner.h"
#include "VelkaroError.h"
#include "WordDictionary.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

QString number(qsizetype n)
{
    return QString::number(n);
}

// The word list is read once for the whole run (some 100,000 lines), and
// again only when the file changed: every logic of the process, a test's
// included, shares it.
std::shared_ptr<const WordDictionary> sharedDictionary(const QString &fileName)
{
    static QString readName;
    static QDateTime readTime;
    static qint64 readSize = -1;
    static std::shared_ptr<const WordDictionary> read;
    const QFileInfo file(fileName);
    const QString name = file.absoluteFilePath();
    if (!read || name != readName || file.lastModified() != readTime || file.size() != readSize) {
        read = std::make_shared<const WordDictionary>(WordDictionary::read(name));
        readName = name;
        readTime = file.lastModified();
        readSize = file.size();
    }
    return read;
}

} // namespace

VelkaroLogic::VelkaroLogic(IVelkaroDisplay &display)
    : m_display(display)
    , m_dictionaryFile(WordDictionary::systemFileName())
{
}

VelkaroLogic::~VelkaroLogic() = default;

bool VelkaroLogic::runHandler(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        m_display.showFailure(failureText(std::current_exception()));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Start-up

void VelkaroLogic::FormCreate()
{
    // The five lists already exist, empty and of their kinds (Session).
    ResetForm();

    m_state.dirSetting = FileNames::includeTrailingPathDelimiter(
        FileNames::includeTrailingPathDelimiter(FileNames::homePath()) + QStringLiteral("Velkaro"));
    m_state.fnSetting = QStringLiteral("velkarosetting.xml");
    m_state.deSettingXML = m_state.dirSetting + m_state.fnSetting;

    if (m_settingsStep)
        m_settingsStep->ReadSettings();

    m_display.setActivePage(Page::tiGetallen);
}

void VelkaroLogic::ResetForm()
{
    m_display.setWindowPosition(150, 50);
    m_state.leesDir.clear();
    m_state.fnCTM.clear();
    m_state.fnWoorden.clear();
    m_display.setLabelText(Label::laFooter1, QString());
    m_display.setLabelText(Label::laFooter2, QString());
    m_display.setLabelText(Label::laFooter3, QString());
    m_riskNoteShown = false;
}

void VelkaroLogic::CheckProcessReady()
{
    // A list in memory, typed or learned before any word file was saved,
    // is processed as one read from a file.
    m_display.setMenuItemEnabled(MenuItem::miProcess,
                                 FileNames::fileExists(m_state.fnCTM)
                                     && (FileNames::fileExists(m_state.fnWoorden) || m_session.deHoofd().count() > 0));
}

// One open-file dialog serves transcripts and word files: it starts in the
// reading directory and shows the name accepted last for either.
bool VelkaroLogic::executeOpenDialog(int filterIndex, QString *fileName)
{
    OpenDialogRequest request;
    request.filterIndex = filterIndex;
    request.initialDir = m_state.openDialogInitialDir;
    request.fileName = m_state.openDialogFileName;
    if (!m_display.executeOpenDialog(request, fileName))
        return false;
    m_state.openDialogFileName = *fileName;
    return true;
}

void VelkaroLogic::miExitClick()
{
    m_display.closeWindow();
}

// ---------------------------------------------------------------------------
// CtmTranscript reading and saving

void VelkaroLogic::miOpenCTMClick()
{
    QString fileName;
    if (!executeOpenDialog(1, &fileName))
        return;
    openChosenTranscript(fileName);
}

void VelkaroLogic::openTranscriptFile(const QString &fileName)
{
    // As if accepted in the open dialog: the dialog remembers it too.
    m_state.openDialogFileName = fileName;
    openChosenTranscript(fileName);
}

void VelkaroLogic::openChosenTranscript(const QString &fileName)
{
    ClearReplacementLists();
    ReadCTM(fileName);
    CheckProcessReady();
}

void VelkaroLogic::ClearReplacementLists()
{
    m_display.clearMemo(Memo::meVervang);
    m_display.clearMemo(Memo::meVervangen);
}

void VelkaroLogic::ReadCTM(const QString &fileName)
{
    CtmTranscript transcript = CtmTranscript::read(fileName);
    // Only now, with the file read, do the names follow it: were they set
    // before a failing read, "Save" would propose the new file's name for
    // the old transcript and overwrite it.
    m_state.fnCTM = fileName;
    m_display.setLabelText(Label::laFooter1, QFileInfo(fileName).fileName());
    // The last pass's lines are gone with its transcript.
    forgetRiskyReplacements();

    m_session.openTranscript(std::move(transcript));

    m_display.setGridCell(0, 0, number(m_session.deWoordenCount()));
    m_display.setGridCell(1, 0, Statistics::description(0));
    m_display.setGridCell(0, 1, number(m_session.deWoordenU().count()));
    m_display.setGridCell(1, 1, Statistics::description(1));
}

void VelkaroLogic::miSaveClick()
{
    QString fileName;
    if (!m_display.executeSaveDialog(m_state.fnCTM, &fileName))
        return;
    m_session.saveTranscript(fileName, m_transcriptFormat);
}

// ---------------------------------------------------------------------------
// Capital-word list

void VelkaroLogic::ReadWoordfile(const QString &fileName)
{
    const QString n = number(m_session.readWordList(fileName));
    m_display.setGridCell(0, 2, n);
    m_display.setGridCell(1, 2, Statistics::description(2));
    m_display.setListBoxWords(m_session.deHoofd());
    m_display.setLabelText(Label::laNumHLW, n + QStringLiteral(" Hoofdletterwoorden"));
    m_display.setLabelText(Label::laFooter3, n + QStringLiteral(" Capital words read"));
    m_wordListUnsaved = false;
}

bool VelkaroLogic::mayDropWordList()
{
    if (!m_wordListUnsaved)
        return true;
    switch (m_display.askSaveWordList(m_state.fnWoorden)) {
    case UnsavedListAnswer::Cancel:
        return false;
    case UnsavedListAnswer::Discard:
        return true;
    case UnsavedListAnswer::Save:
        break;
    }
    if (m_state.fnWoorden.isEmpty()) {
        // A list typed or learned before any word file was named.
        QString fileName;
        if (!m_display.executeSaveDialog(QStringLiteral("Hoofdletters.txt"), &fileName))
            return false;
        m_session.saveWordList(fileName);
        m_state.fnWoorden = fileName;
        m_wordListUnsaved = false;
        return true;
    }
    btSaveWoordenClick();
    return true;
}

void VelkaroLogic::useWoordfile(const QString &fileName)
{
    if (FileNames::fileExists(fileName)) {
        // The file is read before fnWoorden names it: were a file that
        // cannot be read named here, "Save the Woordenfile" would write the
        // list in memory over it.
        ReadWoordfile(fileName);
        m_state.fnWoorden = fileName;
        CheckProcessReady();
    } else {
        m_state.fnWoorden = fileName;
    }
}

void VelkaroLogic::btZoekClick()
{
    const QString word = trimBlanks(m_display.editText(Edit::edZoek));
    const qsizetype index = m_session.search(word);
    m_display.setLabelText(Label::laIndex, QStringLiteral("Index of %1: %2").arg(word, number(index)));
    m_display.setListBoxSelection(index);
}

void VelkaroLogic::btAddWoordClick()
{
    const qsizetype before = m_session.deHoofd().count();
    const qsizetype count = m_session.addWord(trimBlanks(m_display.editText(Edit::edZoek)));
    if (count != before)
        m_wordListUnsaved = true;
    m_display.setListBoxWords(m_session.deHoofd());
    m_display.setLabelText(Label::laNumHLW, number(count) + QStringLiteral(" Hoofdletterwoorden"));
    CheckProcessReady();
}

void VelkaroLogic::btSaveWoordenClick()
{
    m_session.saveWordList(m_state.fnWoorden);
    m_wordListUnsaved = false;
    m_display.setLabelText(Label::laFooter2, QStringLiteral("Woordfile saved as: ") + m_state.fnWoorden);
    m_riskNoteShown = false;
    m_display.setLabelText(Label::laFooter3,
                           number(m_session.deHoofd().count()) + QStringLiteral(" Capital words were written"));
}

void VelkaroLogic::btWoordfileClick()
{
    QString fileName;
    if (!executeOpenDialog(2, &fileName))
        return;
    // Reading it replaces the list in memory.
    if (!mayDropWordList())
        return;

    // The file is read before the names follow it (see useWoordfile).
    ReadWoordfile(fileName);
    m_state.fnWoorden = fileName;
    m_display.setLabelText(Label::laFooter2, QFileInfo(fileName).fileName());
    m_riskNoteShown = false;
    m_display.setEditText(Edit::edWoordfile, fileName);
    CheckProcessReady();
}

// ---------------------------------------------------------------------------
// Replacement pass

void VelkaroLogic::miProcessClick()
{
    SelectUniqueWords();
    ReplaceWords();
    m_display.setActivePage(Page::tiGetallen);
    m_display.setMenuItemEnabled(MenuItem::miSave, true);
}

void VelkaroLogic::SelectUniqueWords()
{
    m_display.clearMemo(Memo::meVervang);
    const QStringList kept = m_session.selectUniqueWords();
    m_display.appendMemoLines(Memo::meVervang, kept);
    m_display.setGridCell(0, 3, number(kept.size()));
    m_display.setGridCell(1, 3, Statistics::description(3));
}

void VelkaroLogic::ReplaceWords()
{
    m_display.clearMemo(Memo::meVervangen);
    const SentenceStarts pauseRule = SentenceStarts::pauseRule(pauseSeconds);
    const SentenceStarts *sentenceRule = nullptr;
    if (m_state.sentenceStarts)
        sentenceRule = m_sentenceModel ? &*m_sentenceModel : &pauseRule;
    const Changes done = m_session.replaceWords(sentenceRule);

    // The lines rewritten before a failure are shown, as they would be one
    // by one: a word's spelling for each line, a name once. The memo's lines
    // share their entry's text.
    QStringList spellings;
    spellings.reserve(done.byTheList());
    for (const Change &change : done.records()) {
        if (change.byTheList() && change.startsMatch)
            spellings.append(done.entryText(change));
    }
    m_display.appendMemoLines(Memo::meVervangen, spellings);
    // Also when the pass stopped early: the lines it rewrote stay rewritten,
    // and the risky ones among them can be put back.
    findRiskyReplacements(done, spellings);
    // Not a row: the rows count the list's work.
    if (sentenceRule)
        showSentenceStartCount();
    if (done.failure)
        std::rethrow_exception(done.failure);

    m_display.setGridCell(0, 4, number(done.byTheList()));
    m_display.setGridCell(1, 4, Statistics::description(4));
}

// ---------------------------------------------------------------------------
// Risky replacements and learning from corrected transcripts

void VelkaroLogic::setDictionary(const QString &fileName)
{
    m_dictionaryFile = fileName;
    m_dictionaryTried = false;
    m_dictionary.reset();
    m_dictionaryProblem.clear();
}

std::shared_ptr<const WordDictionary> VelkaroLogic::dictionary()
{
    if (!m_dictionaryTried && !m_dictionaryFile.isEmpty()) {
        m_dictionaryTried = true;
        try {
            m_dictionary = sharedDictionary(m_dictionaryFile);
        } catch (...) {
            // Not a failure of the user's action: the entries are judged
            // without it, and the footer and the learn dialog say why.
            m_dictionaryProblem = failureText(std::current_exception());
        }
    }
    return m_dictionary;
}

RiskCheck &VelkaroLogic::riskCheck()
{
    // The corrected transcripts join it as they are learned from; the word
    // list at its first use, and anew after setDictionary().
    if (!m_riskCheck)
        m_riskCheck = std::make_unique<RiskCheck>();
    m_riskCheck->useDictionary(dictionary());
    return *m_riskCheck;
}

void VelkaroLogic::setRiskNote(const QString &text)
{
    m_display.setLabelText(Label::laFooter2, text);
    m_riskNoteShown = true;
}

void VelkaroLogic::forgetRiskyReplacements()
{
    m_risky.reset();
    m_display.setButtonEnabled(Button::btReviewRisky, false);
    // "Review them" no longer holds once the transcript is another.
    if (m_riskNoteShown) {
        m_display.setLabelText(Label::laFooter2, QString());
        m_riskNoteShown = false;
    }
}

void VelkaroLogic::findRiskyReplacements(const Changes &done, const QStringList &memo)
{
    m_risky.reset();
    m_riskyPassComplete = !done.failure;
    RiskCheck &risk = riskCheck();
    // With neither a word list nor corrected transcripts nothing is risky;
    // the capitals at sentence starts are reviewed all the same.
    const bool judge = risk.hasDictionary() || risk.hasLines();
    if (judge || done.sentenceStarts() > 0) {
        auto found = std::make_unique<RiskyReplacements>(done, memo, judge ? &risk : nullptr);
        if (!found->isEmpty())
            m_risky = std::move(found);
    }
    m_display.setButtonEnabled(Button::btReviewRisky, m_risky != nullptr);

    // The second footer line says what was found; it is left alone while
    // nothing risky ever matched, as it was before this check existed.
    const qsizetype n = m_risky ? m_risky->entryCount() : 0;
    if (n > 0)
        showRiskyCount();
    else if (!m_dictionaryProblem.isEmpty())
        setRiskNote(QStringLiteral("The word list %1 could not be read, so risky entries were judged without it: %2")
                        .arg(m_dictionaryFile, m_dictionaryProblem));
    else if (m_riskNoteShown)
        setRiskNote(QStringLiteral("No risky entries replaced"));
}

void VelkaroLogic::showSentenceStartCount()
{
    const qsizetype written = m_risky ? m_risky->sentenceStartCount() : 0;
    const qsizetype kept = m_risky ? m_risky->sentenceStartsKept() : 0;
    const QString how = m_sentenceModel ? QStringLiteral("by the sentence model")
                                        : QStringLiteral("after pauses of %1 s").arg(pauseSeconds);
    QString text = written == 1 ? QStringLiteral("1 capital written at a sentence start %1").arg(how)
                                : QStringLiteral("%1 capitals written at sentence starts %2").arg(written).arg(how);
    if (kept < written)
        text += QStringLiteral(", %1 put back").arg(written - kept);
    if (written > 0)
        text += QStringLiteral("; review them on Elaborate Woordenfile");
    m_display.setLabelText(Label::laFooter3, text);
}

// What the risky entries of the last pass now are: those the review put
// back wholly are counted apart.
void VelkaroLogic::showRiskyCount()
{
    if (m_risky->entryCount() == 0)
        return;
    const qsizetype n = m_risky->replacedEntryCount();
    const qsizetype back = m_risky->entryCount() - n;
    if (back == 0 && n == 1)
        setRiskNote(QStringLiteral("1 risky entry replaced; review it on Elaborate Woordenfile"));
    else if (back == 0)
        setRiskNote(QStringLiteral("%1 risky entries replaced; review them on Elaborate Woordenfile").arg(n));
    else
        setRiskNote(QStringLiteral("%1 risky %2 replaced, %3 put back; review them on Elaborate Woordenfile")
                        .arg(n)
                        .arg(n == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                        .arg(back));
}

void VelkaroLogic::btReviewRiskyClick()
{
    if (!m_risky)
        return;
    RiskReview review = m_risky->review(m_session);
    if (!m_display.reviewRiskyReplacements(review))
        return;
    // OK with every tick as it was changes nothing, not even a memo that
    // the user typed into.
    if (!m_risky->apply(m_session, review))
        return;
    m_display.clearMemo(Memo::meVervangen);
    m_display.appendMemoLines(Memo::meVervangen, m_risky->memoLines());
    showRiskyCount();
    if (m_risky->sentenceStartCount() > 0)
        showSentenceStartCount();
    // A pass that stopped early wrote no row 4; the review does not either.
    if (m_riskyPassComplete) {
        m_display.setGridCell(0, 4, number(m_risky->linesRewritten()));
        m_display.setGridCell(1, 4, Statistics::description(4));
    }
}

void VelkaroLogic::btLearnClick()
{
    QStringList files;
    if (!m_display.chooseCorrectedTranscripts(m_state.openDialogInitialDir, &files) || files.isEmpty())
        return;

    CapitalsLearner learner;
    for (const QString &file : std::as_const(files)) {
        try {
            learner.addFile(file);
        } catch (const VelkaroError &e) {
            // Of several files, the one that failed is named ("Cannot open
            // file" names it already; a decoding error does not).
            if (e.message().contains(file))
                throw;
            throw VelkaroError(QFileInfo(file).fileName() + QStringLiteral(": ") + e.message());
        }
    }

    const std::shared_ptr<const WordDictionary> list = dictionary();
    const CapitalsLearner::Outcome outcome = learner.learn(m_session.deHoofd().entries(), 2, list.get());
    LearnReview review;
    review.files = files;
    review.kept = qsizetype(outcome.kept.size());
    review.confirmed = std::count_if(outcome.kept.begin(), outcome.kept.end(),
                                     [](const CapitalsLearner::Change &c) { return c.tally.capitalised > 0; });
    if (list)
        review.dictionary = m_dictionaryFile;
    review.dictionaryProblem = m_dictionaryProblem;
    auto item = [](LearnReview::Change change, const CapitalsLearner::Change &c) {
        return LearnReview::Item{change, c.entry, c.tally.capitalised, c.tally.lowerCase, true};
    };
    for (const CapitalsLearner::Change &c : outcome.dropped)
        review.items.push_back(item(LearnReview::Change::Remove, c));
    for (const CapitalsLearner::Change &c : outcome.added) {
        if (!c.fromDictionary)
            review.items.push_back(item(LearnReview::Change::Add, c));
    }
    for (const CapitalsLearner::Change &c : outcome.added) {
        if (c.fromDictionary)
            review.items.push_back(item(LearnReview::Change::AddFromList, c));
    }
    if (!m_display.reviewLearning(review))
        return;

    // Before the list changes too: a CTM that cannot be read stops the
    // action with the list as it was.
    if (!review.recognisedFolder.isEmpty())
        learnSentenceModel(files, review.recognisedFolder);

    // Remembered before the list changes: a file that can no longer be read
    // stops the action with the list as it was.
    for (const QString &file : std::as_const(files)) {
        if (!m_state.correctedTranscripts.contains(file)) {
            riskCheck().learnFrom(file);
            m_state.correctedTranscripts.append(file);
        }
    }

    QStringList removals;
    QStringList additions;
    for (const LearnReview::Item &i : review.items) {
        if (!i.ticked)
            continue;
        if (i.change == LearnReview::Change::Remove)
            removals.append(i.entry);
        else if (i.change == LearnReview::Change::Add || review.useDictionaryNames)
            additions.append(i.entry);
    }
    qsizetype count = m_session.removeWords(removals);
    for (const QString &entry : std::as_const(additions))
        count = m_session.addWord(entry);
    if (!removals.isEmpty() || !additions.isEmpty())
        m_wordListUnsaved = true;
    // As adding a word shows it.
    m_display.setListBoxWords(m_session.deHoofd());
    m_display.setLabelText(Label::laNumHLW, number(count) + QStringLiteral(" Hoofdletterwoorden"));
    CheckProcessReady();
}

// ---------------------------------------------------------------------------
// Capitals at sentence starts

QString VelkaroLogic::sentenceModelPath() const
{
    QString folder = m_state.dirSetting;
    if (folder.isEmpty())
        folder = FileNames::includeTrailingPathDelimiter(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    return folder + QStringLiteral("sentencemodel.txt");
}

void VelkaroLogic::useSentenceModel(const QString &modelFile)
{
    m_sentenceModel.reset();
    if (modelFile.isEmpty())
        return;
    try {
        m_sentenceModel = SentenceStarts::fromModelFile(modelFile);
    } catch (...) {
        // Not the failure of what the user did: the option stays on, by the
        // pause rule, and says why.
        m_display.showFailure(failureText(std::current_exception()));
    }
}

void VelkaroLogic::applySentenceStarts(bool on, const QString &modelFile)
{
    m_state.sentenceStarts = on;
    m_state.sentenceModelFile = modelFile;
    m_display.setCheckBoxChecked(CheckBox::cbSentenceStarts, on);
    // Read only while it is used: a model gone missing troubles no one who
    // has the option off.
    useSentenceModel(on ? modelFile : QString());
}

void VelkaroLogic::setSentenceStarts(bool on)
{
    if (on == m_state.sentenceStarts)
        return;
    applySentenceStarts(on, m_state.sentenceModelFile);
    if (m_settingsStep)
        m_settingsStep->rememberSentenceStarts(on, m_state.sentenceModelFile);
}

void VelkaroLogic::learnSentenceModel(const QStringList &files, const QString &recognisedFolder)
{
    SentenceLearner learner;
    for (const QString &file : files) {
        const QString recognised = FileNames::includeTrailingPathDelimiter(recognisedFolder)
                                   + QFileInfo(file).completeBaseName() + QStringLiteral(".ctm");
        try {
            learner.addFiles(file, recognised);
        } catch (const VelkaroError &e) {
            if (e.message().contains(file) || e.message().contains(recognised))
                throw;
            throw VelkaroError(QFileInfo(file).fileName() + QStringLiteral(": ") + e.message());
        }
    }
    const SentenceModel model = learner.learn();
    const QString path = sentenceModelPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    model.save(path);
    m_state.sentenceModelFile = path;
    useSentenceModel(m_state.sentenceStarts ? path : QString());
    if (m_settingsStep)
        m_settingsStep->rememberSentenceStarts(m_state.sentenceStarts, path);
    const SentenceLearner::Summary seen = learner.summary();
    m_display.setLabelText(Label::laFooter3,
                           QStringLiteral("Sentence model learned (%1 sentence starts in %2 words), saved as %3%4")
                               .arg(seen.starts)
                               .arg(seen.examples)
                               .arg(path,
                                    m_state.sentenceStarts
                                        ? QString()
                                        : QStringLiteral("; used when \"Capitals at sentence starts\" is on")));
}
