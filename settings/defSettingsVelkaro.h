#pragma once

#include "xmlSettingsVelkaro.h"

#include <QString>

// Program-wide settings values.

// The open settings document, set by the settings step of the start-up and
// kept until the program ends; empty when that step could not load it.
extern IXMLInvoerTypePtr deSettings;

// Copies of the title and the description, made when the settings are
// applied; only shown on the Settings page.
extern QString gTitel;
extern QString gBeschrijving;
