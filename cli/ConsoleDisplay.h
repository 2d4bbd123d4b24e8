#pragma once

#include "IVelkaroDisplay.h"

#include <QString>
#include <QStringList>

// The display of the command-line companion (and of the in-process
// benchmark): it answers the dialogs with the names given on the command
// line, keeps the statistics grid to print it, prints failures to standard
// error after the program's name and ignores the rest.
class ConsoleDisplay : public IVelkaroDisplay
{
public:
    // The names the next open-file and save-file dialogs answer with.
    void setOpenAnswer(const QString &fileName) { m_openAnswer = fileName; }
    void setSaveAnswer(const QString &fileName) { m_saveAnswer = fileName; }

    bool isEnabled(MenuItem item) const;
    QString gridCell(int column, int row) const { return m_grid[row][column]; }
    bool failed() const { return m_failed; }

    void setLabelText(Label, const QString &) override {}
    QString editText(Edit) const override { return QString(); }
    void setEditText(Edit, const QString &) override {}
    void clearMemo(Memo) override {}
    void appendMemoLines(Memo, const QStringList &) override {}
    void setListBoxContent(const QStringList &) override {}
    void setListBoxWords(const WordList &) override {}
    void setListBoxSelection(qsizetype) override {}
    void setMenuItemEnabled(MenuItem item, bool enabled) override;
    void setActivePage(Page) override {}
    void setWindowPosition(int, int) override {}
    void closeWindow() override {}
    bool executeOpenDialog(const OpenDialogRequest &request, QString *fileName) override;
    bool executeSaveDialog(const QString &proposedName, QString *fileName) override;
    bool selectDirectory(const QString &prompt, const QString &startDir, QString *directory) override;
    void showFailure(const QString &text) override;

protected:
    void writeGridCell(int column, int row, const QString &text) override;

private:
    QString m_openAnswer;
    QString m_saveAnswer;
    QString m_grid[gridRows][gridColumns];
    bool m_processEnabled = false;
    bool m_saveEnabled = false;
    bool m_failed = false;
};
