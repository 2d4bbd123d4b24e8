#include "VelkaroSettingsLogic.h"

#include "FileNames.h"
#include "IVelkaroDisplay.h"
#include "VelkaroError.h"
#include "defSettingsVelkaro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString defaultTitel = QStringLiteral("Velkaro");
const QString defaultAuteur = QStringLiteral("Tessmar");
const QString defaultBeschrijving = QStringLiteral(
    "Replacement of words in a CTM-file that needs to be written with one or more capitals. "
    "For example utrecht -> Utrecht");
const QString defaultWoordfile = QStringLiteral("Hoofdletters.txt");

QString settingsFolder()
{
    return FileNames::includeTrailingPathDelimiter(
        FileNames::includeTrailingPathDelimiter(FileNames::homePath()) + QStringLiteral("Velkaro"));
}

// The folder whose parent is the user's config folder. On a new account that
// folder may not exist yet; it is created private to the user, as the XDG
// rules ask, or the settings could never be saved. Failures go unreported:
// the save that follows reports them.
void createSettingsFolder(const QString &folder)
{
    const QString home = FileNames::homePath();
    if (!home.isEmpty() && !FileNames::directoryExists(home) && QDir().mkpath(home))
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkdir(folder);
}

} // namespace

VelkaroSettingsLogic::VelkaroSettingsLogic(VelkaroLogic &logic)
    : m_logic(logic)
    , m_display(logic.display())
{
    m_logic.setSettingsStep(this);
}

VelkaroSettingsLogic::~VelkaroSettingsLogic()
{
    m_logic.setSettingsStep(nullptr);
}

void VelkaroSettingsLogic::ReadSettings()
{
    const VelkaroState &state = m_logic.state();
    // A document left from before must not stand in for one that fails to load.
    deSettings.reset();

    if (FileNames::fileExists(state.deSettingXML)) {
        deSettings = LoadInvoer(state.deSettingXML);
        m_display.setLabelText(Label::laFilenaam,
                               QStringLiteral("Settingfile ") + state.deSettingXML + QStringLiteral(" succesful read"));
    } else {
        if (!FileNames::directoryExists(state.dirSetting))
            createSettingsFolder(state.dirSetting);
        deSettings = NewInvoer();
        // The first access creates <waarden>, each setter its element: this
        // order is the element order of the file.
        deSettings->Waarden()->setTitel(defaultTitel);
        deSettings->Waarden()->setAuteur(defaultAuteur);
        deSettings->Waarden()->setBeschrijving(defaultBeschrijving);
        deSettings->Waarden()->setLeesdir(settingsFolder());
        deSettings->Waarden()->setWoordfile(defaultWoordfile);
        deSettings->SaveToFile(state.deSettingXML);
        m_display.setLabelText(Label::laFilenaam, QStringLiteral("Settingfile ") + state.deSettingXML
                                                      + QStringLiteral(" succesful created"));
    }

    QString woordfile;
    try {
        ApplySettings(&woordfile);
    } catch (...) {
        // Stopped at the word file: every value was read, so the page shows
        // them (the word file's name as the settings give it); with empty
        // edits, one "Save these settings" would store empty values.
        if (!woordfile.isNull())
            showValues(woordfile);
        throw;
    }
    ShowSettings();
    noteMissingWoordfile();
    m_display.setActivePage(Page::tiSettings);
}

void VelkaroSettingsLogic::noteMissingWoordfile()
{
    // A bare name is looked for in the working folder, which for a program
    // started from a desktop menu is the home folder: say where it was
    // looked for, or the empty list has no explanation.
    const QString &name = m_logic.state().fnWoorden;
    if (name.isEmpty() || FileNames::fileExists(name))
        return;
    const QFileInfo file(name);
    QString note = name + QStringLiteral(" not found");
    if (file.isRelative())
        note += QStringLiteral(" in ") + QDir::toNativeSeparators(QDir::currentPath());
    m_display.setLabelText(Label::laFooter2, note);
}

void VelkaroSettingsLogic::ApplySettings(QString *woordfileRead)
{
    // Read in the order of the file's elements, so elements missing from a
    // loaded file are appended in that order; the author is read only for that.
    gTitel = deSettings->Waarden()->Titel();
    deSettings->Waarden()->Auteur();
    gBeschrijving = deSettings->Waarden()->Beschrijving();
    m_logic.setLeesDir(FileNames::includeTrailingPathDelimiter(deSettings->Waarden()->Leesdir()));
    const QString woordfile = deSettings->Waarden()->Woordfile();
    // Absent from older files: off, with the pause rule.
    const bool sentenceStarts = deSettings->Waarden()->Zinsbegin();
    const QString sentenceModel = deSettings->Waarden()->Zinsmodel();
    if (woordfileRead)
        *woordfileRead = woordfile;
    // Before the word file, whose failure stops the rest.
    m_logic.applySentenceStarts(sentenceStarts, sentenceModel);
    m_logic.useWoordfile(woordfile);
    m_logic.setOpenDialogInitialDir(m_logic.state().leesDir);
}

void VelkaroSettingsLogic::rememberSentenceStarts(bool on, const QString &modelFile)
{
    // Without a loaded document there is no file to keep it in (see
    // btSlaInstellingenOpClick); the option holds for this run.
    if (!deSettings)
        return;
    deSettings->Waarden()->setZinsbegin(on);
    deSettings->Waarden()->setZinsmodel(modelFile);
    deSettings->SaveToFile(m_logic.state().deSettingXML);
}

void VelkaroSettingsLogic::ShowSettings()
{
    showValues(m_logic.state().fnWoorden);
}

void VelkaroSettingsLogic::showValues(const QString &woordfile)
{
    m_display.setEditText(Edit::edTitel, gTitel);
    m_display.setEditText(Edit::edDescription, gBeschrijving);
    m_display.setEditText(Edit::edLeesDir, m_logic.state().leesDir);
    m_display.setEditText(Edit::edWoordfile, woordfile);
}

void VelkaroSettingsLogic::btSlaInstellingenOpClick()
{
    const QString &deSettingXML = m_logic.state().deSettingXML;
    // Without a loaded document the edits hold no settings (start-up stopped
    // before showing them); saving them would replace the user's file, which
    // the program leaves for the user to correct.
    if (!deSettings)
        throw VelkaroError(QStringLiteral("The settings file \"%1\" could not be read at start-up; correct "
                                          "or remove it and start Velkaro again")
                               .arg(deSettingXML));
    // Applying the settings reads the word file they name again, which
    // replaces the list in memory: unsaved words are asked about first.
    if (FileNames::fileExists(m_display.editText(Edit::edWoordfile)) && !m_logic.mayDropWordList())
        return;

    deSettings->Waarden()->setTitel(m_display.editText(Edit::edTitel));
    deSettings->Waarden()->setBeschrijving(m_display.editText(Edit::edDescription));
    deSettings->Waarden()->setLeesdir(FileNames::includeTrailingPathDelimiter(m_display.editText(Edit::edLeesDir)));
    deSettings->Waarden()->setWoordfile(m_display.editText(Edit::edWoordfile));
    deSettings->SaveToFile(deSettingXML);

    const QString name = QStringLiteral("Settingfile ") + QFileInfo(deSettingXML).fileName();
    m_display.setLabelText(Label::laFilenaam, name + (FileNames::fileExists(deSettingXML)
                                                          ? QStringLiteral(" was saved")
                                                          : QStringLiteral(" was NOT saved")));
    ApplySettings();
}

void VelkaroSettingsLogic::btOpenLeesDirClick()
{
    QString chosen;
    const bool accepted = m_display.selectDirectory(QStringLiteral("Select your default reading directory "),
                                                    m_logic.state().leesDir, &chosen);
    // The picker's answer goes straight into leesDir: a cancel empties it.
    m_logic.setLeesDir(accepted ? chosen : QString());
    if (accepted)
        m_display.setEditText(Edit::edLeesDir, FileNames::includeTrailingPathDelimiter(chosen));
}
