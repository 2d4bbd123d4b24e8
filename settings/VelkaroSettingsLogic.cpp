#include "VelkaroSettingsLogic.h"

#include "FileNames.h"
#include "IVelkaroDisplay.h"
#include "VelkaroError.h"
#include "defSettingsVelkaro.h"

#include <QDir>
#include <QFile>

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

VelkaroSettingsLogic::VelkaroSettingsLogic(IVelkaroDisplay &display)
    : VelkaroLogic(display)
{
}

VelkaroSettingsLogic::~VelkaroSettingsLogic() = default;

void VelkaroSettingsLogic::ReadSettings()
{
    // A document left from before must not stand in for one that fails to load.
    deSettings.reset();

    if (FileNames::fileExists(deSettingXML)) {
        deSettings = LoadInvoer(deSettingXML);
        display.setLabelText(Label::laFilenaam,
                             QStringLiteral("Settingfile ") + deSettingXML + QStringLiteral(" succesful read"));
    } else {
        if (!FileNames::directoryExists(dirSetting))
            createSettingsFolder(dirSetting);
        deSettings = NewInvoer();
        // The first access creates <waarden>, each setter its element: this
        // order is the element order of the file.
        deSettings->Waarden()->setTitel(defaultTitel);
        deSettings->Waarden()->setAuteur(defaultAuteur);
        deSettings->Waarden()->setBeschrijving(defaultBeschrijving);
        deSettings->Waarden()->setLeesdir(settingsFolder());
        deSettings->Waarden()->setWoordfile(defaultWoordfile);
        deSettings->SaveToFile(deSettingXML);
        display.setLabelText(Label::laFilenaam,
                             QStringLiteral("Settingfile ") + deSettingXML + QStringLiteral(" succesful created"));
    }

    ApplySettings();
    ShowSettings();
    display.setActivePage(Page::tiSettings);
}

void VelkaroSettingsLogic::ApplySettings()
{
    // Read in the order of the file's elements, so elements missing from a
    // loaded file are appended in that order; the author is read only for that.
    gTitel = deSettings->Waarden()->Titel();
    deSettings->Waarden()->Auteur();
    gBeschrijving = deSettings->Waarden()->Beschrijving();
    leesDir = FileNames::includeTrailingPathDelimiter(deSettings->Waarden()->Leesdir());
    const QString woordfile = deSettings->Waarden()->Woordfile();

    if (FileNames::fileExists(woordfile)) {
        // The file is read before fnWoorden names it: were a file that cannot
        // be read named here, "Save the Woordenfile" would write the list in
        // memory over it.
        ReadWoordfile(woordfile);
        fnWoorden = woordfile;
        CheckProcessReady();
    } else {
        fnWoorden = woordfile;
    }

    openDialogInitialDir = leesDir;
}

void VelkaroSettingsLogic::ShowSettings()
{
    display.setEditText(Edit::edTitel, gTitel);
    display.setEditText(Edit::edDescription, gBeschrijving);
    display.setEditText(Edit::edLeesDir, leesDir);
    display.setEditText(Edit::edWoordfile, fnWoorden);
}

void VelkaroSettingsLogic::btSlaInstellingenOpClick()
{
    // Without a loaded document the edits hold no settings (start-up stopped
    // before showing them); saving them would replace the user's file, which
    // the program leaves for the user to correct.
    if (!deSettings)
        throw VelkaroError(QStringLiteral("The settings file \"%1\" could not be read at start-up; correct "
                                          "or remove it and start Velkaro again")
                               .arg(deSettingXML));

    deSettings->Waarden()->setTitel(display.editText(Edit::edTitel));
    deSettings->Waarden()->setBeschrijving(display.editText(Edit::edDescription));
    deSettings->Waarden()->setLeesdir(FileNames::includeTrailingPathDelimiter(display.editText(Edit::edLeesDir)));
    deSettings->Waarden()->setWoordfile(display.editText(Edit::edWoordfile));
    deSettings->SaveToFile(deSettingXML);

    const QString name = QStringLiteral("Settingfile ") + FileNames::extractFileName(deSettingXML);
    display.setLabelText(Label::laFilenaam, name + (FileNames::fileExists(deSettingXML)
                                                        ? QStringLiteral(" was saved")
                                                        : QStringLiteral(" was NOT saved")));
    ApplySettings();
}

void VelkaroSettingsLogic::btOpenLeesDirClick()
{
    QString chosen;
    const bool accepted = display.selectDirectory(QStringLiteral("Select your default reading directory "),
                                                  leesDir, &chosen);
    // The picker's answer goes straight into leesDir: a cancel empties it.
    leesDir = accepted ? chosen : QString();
    if (accepted)
        display.setEditText(Edit::edLeesDir, FileNames::includeTrailingPathDelimiter(leesDir));
}
