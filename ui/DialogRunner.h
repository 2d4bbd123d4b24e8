#pragma once

#include "IDialogRunner.h"

// The dialog runner of the running program: each dialog is shown modally.
class DialogRunner : public IDialogRunner
{
public:
    bool runFileDialog(QFileDialog &dialog, QString *path) override;
    bool runFilesDialog(QFileDialog &dialog, QStringList *paths) override;
    bool runDialog(QDialog &dialog) override;
    void runMessageBox(QMessageBox &box) override;
};
