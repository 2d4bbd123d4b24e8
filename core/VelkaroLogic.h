#pragma once

#include "LineFields.h"
#include "SpellingTable.h"
#include "TextFile.h"
#include "WordList.h"

#include <QChar>
#include <QString>

#include <functional>
#include <string>
#include <vector>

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

    QByteArrayView wordOfLine(qsizetype i, QByteArray *scratch);
    // Line i with its word replaced by entry `spellingIndex` of deWoordenU,
    // the fields joined by `separator`; returns the spelling's number when
    // the new line is known to split back with it as its word, else -1.
    qint32 rewriteLine(qsizetype i, QChar separator, qsizetype spellingIndex);

    // The spellings of the transcripts' words; for each, whether deWoordenU
    // has had it added (as an entry or as equal to one), so that adding it
    // again, which changes nothing, needs no collation. Reset when
    // "Process" narrows deWoordenU.
    SpellingTable m_spellings;
    std::vector<char> m_addedToWoordenU;
    // For each line of deCTM, the number of its word's spelling, or -1 when
    // the line has to be split again; valid while deCTM's revision is
    // m_lineWordsRevision.
    std::vector<qint32, BulkMemory::Allocator<qint32>> m_lineWords;
    quint64 m_lineWordsRevision = 0;
    // The line that deOrde's fields point into, when it had to be decoded.
    QString m_lineText;
    std::string m_rebuilt;
    // The UTF-8 of deWoordenU's entries, as the last pass needed them.
    std::vector<QByteArray> m_spellingUtf8;
    std::vector<QString> m_spellingText;
};
