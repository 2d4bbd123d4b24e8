#include "VelkaroLogic.h"

#include "FileNames.h"
#include "IVelkaroDisplay.h"
#include "LineFields.h"
#include "VelkaroError.h"

#include <QFileInfo>

namespace {

QString number(qsizetype n)
{
    return QString::number(n);
}

} // namespace

VelkaroLogic::VelkaroLogic(IVelkaroDisplay &display)
    : m_display(display)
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
}

void VelkaroLogic::CheckProcessReady()
{
    m_display.setMenuItemEnabled(MenuItem::miProcess, FileNames::fileExists(m_state.fnCTM)
                                                          && FileNames::fileExists(m_state.fnWoorden));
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
// Transcript reading and saving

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
    Transcript transcript = Transcript::read(fileName);
    // Only now, with the file read, do the names follow it: were they set
    // before a failing read, "Save" would propose the new file's name for
    // the old transcript and overwrite it.
    m_state.fnCTM = fileName;
    m_display.setLabelText(Label::laFooter1, QFileInfo(fileName).fileName());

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
    const qsizetype count = m_session.addWord(trimBlanks(m_display.editText(Edit::edZoek)));
    m_display.setListBoxWords(m_session.deHoofd());
    m_display.setLabelText(Label::laNumHLW, number(count) + QStringLiteral(" Hoofdletterwoorden"));
}

void VelkaroLogic::btSaveWoordenClick()
{
    m_session.saveWordList(m_state.fnWoorden);
    m_display.setLabelText(Label::laFooter2, QStringLiteral("Woordfile saved as: ") + m_state.fnWoorden);
    m_display.setLabelText(Label::laFooter3,
                           number(m_session.deHoofd().count()) + QStringLiteral(" Capital words were written"));
}

void VelkaroLogic::btWoordfileClick()
{
    QString fileName;
    if (!executeOpenDialog(2, &fileName))
        return;

    // The file is read before the names follow it (see useWoordfile).
    ReadWoordfile(fileName);
    m_state.fnWoorden = fileName;
    m_display.setLabelText(Label::laFooter2, QFileInfo(fileName).fileName());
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
    const Session::Replacements done = m_session.replaceWords();

    // The lines rewritten before a failure are shown, as they would be one
    // by one: a word's spelling for each line, a name once.
    QStringList spellings;
    spellings.reserve(qsizetype(done.matches.size()));
    // One text per word entry; the memo's lines share it.
    std::vector<QString> texts(size_t(m_session.deWoordenU().count()));
    for (const Session::Match &match : done.matches) {
        if (match.name) {
            spellings.append(m_session.matchText(match));
            continue;
        }
        QString &text = texts[size_t(match.entry)];
        if (text.isNull())
            text = m_session.matchText(match);
        spellings.append(text);
    }
    m_display.appendMemoLines(Memo::meVervangen, spellings);
    if (done.failure)
        std::rethrow_exception(done.failure);

    m_display.setGridCell(0, 4, number(qsizetype(done.lines.size())));
    m_display.setGridCell(1, 4, Statistics::description(4));
}
