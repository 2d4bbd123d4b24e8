/*
 * Defines the shared settings values; the document pointer starts out empty.
 */
#include "defSettingsVelkaro.h"

IXMLInvoerTypePtr deSettings;
QString gTitel;
QString gBeschrijving;
