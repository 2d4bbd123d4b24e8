#pragma once

#include <QString>

class QFileDialog;
class QMessageBox;

// Runs the window's modal dialogs. The window configures each dialog itself
// (filters, start folder, name box, options) and hands it here only to be
// shown, so tests can put in a runner that looks at the configured dialog and
// answers from a script instead of blocking on it.
class IDialogRunner
{
public:
    virtual ~IDialogRunner() = default;

    // Shows a file dialog (open, save or folder); on acceptance gives the
    // chosen full path and returns true.
    virtual bool runFileDialog(QFileDialog &dialog, QString *path) = 0;

    // Shows the failure message box until the user presses OK.
    virtual void runMessageBox(QMessageBox &box) = 0;
};
