#pragma once

#include "SentenceStarts.h"
#include "Session.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class IVelkaroDisplay;
class RiskCheck;
class RiskyReplacements;
class WordDictionary;

// The settings step of the start-up sequence and its page, which the
// settings layer provides; the logic runs it without knowing the settings
// file (see VelkaroSettingsLogic).
class ISettingsStep
{
public:
    virtual ~ISettingsStep() = default;
    virtual void ReadSettings() = 0;
    // Remembers the sentence-start option and the model's file, as the user
    // just set them (a step without a settings file forgets them).
    virtual void rememberSentenceStarts(bool /*on*/, const QString & /*modelFile*/) {}
};

// The names the window keeps beside the session's state.
struct VelkaroState
{
    QString fnCTM;
    QString fnWoorden;
    QString leesDir;
    QString dirSetting;
    QString fnSetting;
    QString deSettingXML;

    // What the open-file dialog keeps between uses: its start folder and the
    // name last accepted in it (for transcripts and word files alike).
    QString openDialogInitialDir;
    QString openDialogFileName;

    // The corrected transcripts learned from in this run, in the order
    // chosen: the risk check judges entries by them too.
    QStringList correctedTranscripts;

    // "Capitals at sentence starts", and the model learned for it (empty:
    // the pause rule).
    bool sentenceStarts = false;
    QString sentenceModelFile;
};

// The window's side of every user action: ask the display or a dialog,
// call the session's verb, show the outcome. Errors are thrown; runHandler()
// turns an escaped one into the failure display, as the window does for
// every user action.
class VelkaroLogic
{
public:
    explicit VelkaroLogic(IVelkaroDisplay &display);
    ~VelkaroLogic();

    VelkaroLogic(const VelkaroLogic &) = delete;
    VelkaroLogic &operator=(const VelkaroLogic &) = delete;

    const Session &session() const { return m_session; }
    const VelkaroState &state() const { return m_state; }
    IVelkaroDisplay &display() const { return m_display; }

    // Where the settings step comes from; none means no settings at all.
    void setSettingsStep(ISettingsStep *step) { m_settingsStep = step; }
    // How "Save" writes the transcript: byte-order mark and CR LF unless set.
    void setTranscriptFormat(TextFile::Format format) { m_transcriptFormat = format; }

    // Runs `action`; an error escaping it is shown in the failure display.
    // Returns whether the action ended without error.
    bool runHandler(const std::function<void()> &action);

    // The start-up sequence, run once when the window is created.
    void FormCreate();

    // User actions.
    void miExitClick();
    void miOpenCTMClick();
    void miSaveClick();
    void miProcessClick();
    void btZoekClick();
    void btAddWoordClick();
    void btSaveWoordenClick();
    void btWoordfileClick();
    void btLearnClick();
    void btReviewRiskyClick();

    // Opens `fileName` as if the user had chosen it with "Open" (a transcript
    // named on the command line, or double-clicked on the desktop).
    void openTranscriptFile(const QString &fileName);

    // What applying the settings does to the state, step by step.
    void setLeesDir(const QString &directory) { m_state.leesDir = directory; }
    void setOpenDialogInitialDir(const QString &directory) { m_state.openDialogInitialDir = directory; }
    // Names the capital-word file; when it exists it is read first (and a
    // failing read leaves the name as it was), then "Process" re-evaluated.
    void useWoordfile(const QString &fileName);

    // Whether the list in memory differs from the word file: words added
    // or learned since it was last read or saved.
    bool wordListUnsaved() const { return m_wordListUnsaved; }
    // Before the list in memory is dropped (read again, or the window
    // closed): with changes not saved, asks whether to save them first.
    // Returns whether the action may go on; a failing save throws.
    bool mayDropWordList();

    // The language's dictionary (one word a line) that tells ordinary words,
    // which make risky entries, and whose names learning offers: the
    // system's by default, none when empty. Read at its first use.
    void setDictionary(const QString &fileName);

    // "Capitals at sentence starts": off by default. When on, Process also
    // writes a capital where a sentence starts, by the learned model when
    // one is named and loads, else after a pause of pauseSeconds.
    static constexpr double pauseSeconds = 0.75;
    // As the settings give them: nothing is remembered again. A model that
    // fails to load is shown as a failure and leaves the pause rule.
    void applySentenceStarts(bool on, const QString &modelFile);
    // As the user sets the option: also remembered in the settings.
    void setSentenceStarts(bool on);
    // Whether Process decides by a model (else the pause rule).
    bool usesSentenceModel() const { return m_sentenceModel.has_value(); }
    // Where a model learned with the learning dialog is saved: beside the
    // settings file.
    QString sentenceModelPath() const;

private:
    void ResetForm();
    void CheckProcessReady();
    void ClearReplacementLists();
    void openChosenTranscript(const QString &fileName);
    void ReadCTM(const QString &fileName);
    void ReadWoordfile(const QString &fileName);
    void SelectUniqueWords();
    void ReplaceWords();
    void findRiskyReplacements(const Changes &done, const QStringList &memo);
    void forgetRiskyReplacements();
    void setRiskNote(const QString &text);
    void showRiskyCount();
    void showSentenceStartCount();
    RiskCheck &riskCheck();
    std::shared_ptr<const WordDictionary> dictionary();
    void useSentenceModel(const QString &modelFile);
    void learnSentenceModel(const QStringList &files, const QString &recognisedFolder);

    bool executeOpenDialog(int filterIndex, QString *fileName);

    IVelkaroDisplay &m_display;
    ISettingsStep *m_settingsStep = nullptr;
    Session m_session;
    VelkaroState m_state;
    TextFile::Format m_transcriptFormat;

    QString m_dictionaryFile;
    bool m_dictionaryTried = false;
    std::shared_ptr<const WordDictionary> m_dictionary;
    QString m_dictionaryProblem;
    std::unique_ptr<RiskCheck> m_riskCheck;
    // The last pass's risky replacements, while its transcript is open.
    std::unique_ptr<RiskyReplacements> m_risky;
    bool m_riskyPassComplete = false;
    // Whether the second footer line holds what the risk check found.
    bool m_riskNoteShown = false;
    bool m_wordListUnsaved = false;
    std::optional<SentenceStarts> m_sentenceModel;
};
