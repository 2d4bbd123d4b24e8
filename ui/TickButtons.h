#pragma once

#include <QString>

#include <functional>

class QDialog;
class QDialogButtonBox;

// The buttons of a dialog of rows to tick: "Tick all" and "Untick all" for
// the rows the filter shows (`row` names one in their tooltips), then OK and
// Cancel. Cancel rejects the dialog; what OK does is the caller's
// (QDialogButtonBox::accepted).
QDialogButtonBox *tickButtons(QDialog *dialog, const QString &row, const std::function<void(bool ticked)> &setTicked);
