#pragma once

#include <QString>

#include <QStringList>

class QDialog;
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
    // The same for a dialog that chooses several files.
    virtual bool runFilesDialog(QFileDialog &dialog, QStringList *paths) = 0;

    // Shows one of the window's own dialogs (the two reviews), which change
    // what they were given as the user ticks; returns whether the user
    // pressed OK.
    virtual bool runDialog(QDialog &dialog) = 0;

    // Shows the failure message box until the user presses OK.
    virtual void runMessageBox(QMessageBox &box) = 0;

    // Shows a question box; returns the QMessageBox::StandardButton pressed
    // (its escape button when the box is closed).
    virtual int runQuestion(QMessageBox &box);
};
