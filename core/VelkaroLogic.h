#pragma once

#include "LineFields.h"
#include "TextFile.h"
#include "WordList.h"

#include <QChar>
#include <QString>

#include <functional>
#include <unordered_set>

class IVelkaroDisplay;

// The program's state: the five word lists, the file and directory names and
// the transcript's separator.
struct VelkaroState
{
    // The fields of the transcript line being handled; scratch, refilled for
    // every line.
    LineFields deOrde;
    // The transcript's lines in file order; after "Process" the rewritten ones.
    WordList deCTM{WordList::Kind::Plain};
    // The capital-word list.
    WordList deHoofd{WordList::Kind::Sorted};
    // Every word of every transcript read since start, repeats included.
    WordList deWoorden{WordList::Kind::Plain};
    // The distinct words of those transcripts, first spelling kept; after
    // "Process" only those the capital-word list knows, in its spelling.
    WordList deWoordenU{WordList::Kind::Sorted};

    QString fnCTM;
    QString fnWoorden;
    QString leesDir;
    QString dirSetting;
    QString fnSetting;
    QString deSettingXML;
    QChar sep = u' ';

    // What the open-file dialog keeps between uses: its start folder and the
    // name last accepted in it (for transcripts and word files alike).
    QString openDialogInitialDir;
    QString openDialogFileName;

    // How "Save" writes the transcript: byte-order mark and CR LF, as every
    // file Velkaro writes; the command-line companion may ask for plain.
    TextFile::Format transcriptFormat;
};

// The logic of the main window: the start-up sequence and every user
// action, writing its results only through IVelkaroDisplay. Errors are
// thrown; runHandler() turns an escaped one into the failure display, as the
// window does for every user action.
class VelkaroLogic : protected VelkaroState
{
public:
    explicit VelkaroLogic(IVelkaroDisplay &display);
    virtual ~VelkaroLogic();

    VelkaroLogic(const VelkaroLogic &) = delete;
    VelkaroLogic &operator=(const VelkaroLogic &) = delete;

    const VelkaroState &state() const { return *this; }

    void setTranscriptFormat(TextFile::Format format) { transcriptFormat = format; }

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

protected:
    // The settings step of the start-up sequence; the settings layer fills it.
    virtual void ReadSettings() {}

    void ResetForm();
    void CheckProcessReady();
    void ClearReplacementLists();
    void ReadCTM(const QString &fileName);
    void ReadWoordfile(const QString &fileName);
    void SelectUniqueWords();
    void ReplaceWords();

    IVelkaroDisplay &display;

private:
    bool executeOpenDialog(int filterIndex, QString *fileName);

    struct ViewHash
    {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    struct ViewEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    using SpellingSet = std::unordered_set<QString, ViewHash, ViewEqual>;

    // Exact spellings already added to deWoordenU (as an entry or as equal to
    // one): adding them again changes nothing, so no collation is needed.
    // Valid while deWoordenU only grows; cleared when "Process" narrows it.
    SpellingSet m_addedSpellings;
};
