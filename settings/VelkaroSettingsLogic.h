#pragma once

#include "VelkaroLogic.h"

class IVelkaroDisplay;

// The settings step of the start-up sequence (load or create
// velkarosetting.xml, apply and show it) and the Settings page's two
// actions. It works beside the window's logic: it registers itself as the
// logic's settings step and applies the settings through the logic's public
// operations.
class VelkaroSettingsLogic : public ISettingsStep
{
public:
    explicit VelkaroSettingsLogic(VelkaroLogic &logic);
    ~VelkaroSettingsLogic() override;

    VelkaroSettingsLogic(const VelkaroSettingsLogic &) = delete;
    VelkaroSettingsLogic &operator=(const VelkaroSettingsLogic &) = delete;

    void ReadSettings() override;
    // Saves the option and the model's file at once: a check box has no
    // "Save" of its own.
    void rememberSentenceStarts(bool on, const QString &modelFile) override;

    // "Save these settings".
    void btSlaInstellingenOpClick();
    // "Select the "Read From" directory".
    void btOpenLeesDirClick();

private:
    // `woordfileRead` (when given) receives the word file's name once every
    // value before it has been applied.
    void ApplySettings(QString *woordfileRead = nullptr);
    void ShowSettings();
    void showValues(const QString &woordfile);
    // The second footer line says when the word file of the settings is
    // missing at start-up.
    void noteMissingWoordfile();

    VelkaroLogic &m_logic;
    IVelkaroDisplay &m_display;
};
