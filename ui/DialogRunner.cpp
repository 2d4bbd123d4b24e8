/*
 * Runs dialogs with a blocking exec(); the caller's path or list is written only on acceptance and
 * otherwise keeps its value.
 */
#include "DialogRunner.h"

#include <QFileDialog>
#include <QMessageBox>

bool DialogRunner::runFileDialog(QFileDialog &dialog, QString *path)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *path = dialog.selectedFiles().value(0);
    return true;
}

bool DialogRunner::runFilesDialog(QFileDialog &dialog, QStringList *paths)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *paths = dialog.selectedFiles();
    return true;
}

bool DialogRunner::runDialog(QDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

void DialogRunner::runMessageBox(QMessageBox &box)
{
    box.exec();
}

int IDialogRunner::runQuestion(QMessageBox &box)
{
    box.exec();
    // The pressed button is asked of the box and given as its standard button value; a custom
    // button gives NoButton.
    return box.standardButton(box.clickedButton());
}
