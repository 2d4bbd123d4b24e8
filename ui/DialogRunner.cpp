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

void DialogRunner::runMessageBox(QMessageBox &box)
{
    box.exec();
}
