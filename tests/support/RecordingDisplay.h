#pragma once

#include "IVelkaroDisplay.h"
#include "LearnReview.h"
#include "RiskReview.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A display that remembers everything the logic shows and answers the dialogs
// from a script, so tests can drive the logic and look at the window's state.
class RecordingDisplay : public IVelkaroDisplay
{
public:
    RecordingDisplay();

    // Dialog script: each dialog takes the next answer of its own queue;
    // std::nullopt means the user cancels. An empty queue fails the test.
    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> saveAnswers;
    QList<std::optional<QString>> directoryAnswers;
    QList<std::optional<QStringList>> correctedAnswers;
    // The two reviews: each answer may change the ticks and returns whether
    // the user presses OK.
    QList<std::function<bool(LearnReview &)>> learnAnswers;
    QList<std::function<bool(RiskReview &)>> riskAnswers;

    // What the dialogs were asked.
    QList<OpenDialogRequest> openRequests;
    QStringList saveProposals;
    QList<QPair<QString, QString>> directoryRequests; // prompt, start folder
    QStringList correctedRequests;                    // start folder
    QList<LearnReview> learnReviews; // as shown, before the answer
    QList<RiskReview> riskReviews;

    // The elements, as the user would see them.
    QMap<Label, QString> labels;
    QMap<Edit, QString> edits;
    QStringList meVervang;
    QStringList meVervangen;
    QStringList lbHLW;
    qsizetype lbHLWSelection = -1;
    int listBoxRefills = 0;
    QString grid[gridRows][gridColumns];
    bool miProcessEnabled = false;
    bool miSaveEnabled = false;
    bool btReviewRiskyEnabled = false;
    QMap<CheckBox, bool> checkBoxes;
    std::optional<Page> activePage;
    std::optional<QPair<int, int>> windowPosition;
    bool closed = false;
    QStringList failures;

    QString label(Label l) const { return labels.value(l); }
    QString cell(int column, int row) const { return grid[row][column]; }
    // Row r as "number|description", for compact comparisons.
    QString row(int r) const { return grid[r][0] + u'|' + grid[r][1]; }

    void setLabelText(Label label, const QString &text) override;
    QString editText(Edit edit) const override;
    void setEditText(Edit edit, const QString &text) override;
    void clearMemo(Memo memo) override;
    void appendMemoLines(Memo memo, const QStringList &lines) override;
    void setListBoxContent(const QStringList &lines) override;
    void setListBoxSelection(qsizetype index) override;
    void setMenuItemEnabled(MenuItem item, bool enabled) override;
    void setButtonEnabled(Button button, bool enabled) override;
    void setCheckBoxChecked(CheckBox box, bool checked) override;
    void setActivePage(Page page) override;
    void setWindowPosition(int left, int top) override;
    void closeWindow() override;
    bool executeOpenDialog(const OpenDialogRequest &request, QString *fileName) override;
    bool executeSaveDialog(const QString &proposedName, QString *fileName) override;
    bool selectDirectory(const QString &prompt, const QString &startDir, QString *directory) override;
    bool chooseCorrectedTranscripts(const QString &startDir, QStringList *fileNames) override;
    bool reviewLearning(LearnReview &review) override;
    bool reviewRiskyReplacements(RiskReview &review) override;
    void showFailure(const QString &text) override;

protected:
    void writeGridCell(int column, int row, const QString &text) override;

private:
    QStringList &memo(Memo m) { return m == Memo::meVervang ? meVervang : meVervangen; }
};
