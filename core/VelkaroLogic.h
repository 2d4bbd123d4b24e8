#pragma once

#include "Session.h"

#include <QString>

#include <functional>

class IVelkaroDisplay;

// The settings step of the start-up sequence and its page, which the
// settings layer provides; the logic runs it without knowing the settings
// file (see VelkaroSettingsLogic).
class ISettingsStep
{
public:
    virtual ~ISettingsStep() = default;
    virtual void ReadSettings() = 0;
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

    // Opens `fileName` as if the user had chosen it with "Open" (a transcript
    // named on the command line, or double-clicked on the desktop).
    void openTranscriptFile(const QString &fileName);

    // What applying the settings does to the state, step by step.
    void setLeesDir(const QString &directory) { m_state.leesDir = directory; }
    void setOpenDialogInitialDir(const QString &directory) { m_state.openDialogInitialDir = directory; }
    // Names the capital-word file; when it exists it is read first (and a
    // failing read leaves the name as it was), then "Process" re-evaluated.
    void useWoordfile(const QString &fileName);

private:
    void ResetForm();
    void CheckProcessReady();
    void ClearReplacementLists();
    void openChosenTranscript(const QString &fileName);
    void ReadCTM(const QString &fileName);
    void ReadWoordfile(const QString &fileName);
    void SelectUniqueWords();
    void ReplaceWords();

    bool executeOpenDialog(int filterIndex, QString *fileName);

    IVelkaroDisplay &m_display;
    ISettingsStep *m_settingsStep = nullptr;
    Session m_session;
    VelkaroState m_state;
    TextFile::Format m_transcriptFormat;
};
