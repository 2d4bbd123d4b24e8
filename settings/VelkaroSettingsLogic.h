#pragma once

#include "VelkaroLogic.h"

// The logic of the main window with its settings: the start-up sequence gains
// the settings step (load or create velkarosetting.xml, apply and show it),
// and the Settings page its two actions.
class VelkaroSettingsLogic : public VelkaroLogic
{
public:
    explicit VelkaroSettingsLogic(IVelkaroDisplay &display);
    ~VelkaroSettingsLogic() override;

    // "Save these settings".
    void btSlaInstellingenOpClick();
    // "Select the "Read From" directory".
    void btOpenLeesDirClick();

protected:
    void ReadSettings() override;
    void ApplySettings();
    void ShowSettings();
};
