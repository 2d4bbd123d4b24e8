#pragma once

#include <QString>
#include <QStringList>

class SortedWordList;
struct LearnReview;
struct RiskReview;

// The named display elements and dialogs of the main window, as the logic
// sees them. The window and the recording test double implement this; the
// logic writes nowhere else. (velkaro-cli shows no window: it calls the
// verbs of Session and prints their outcomes itself.)

enum class Label { laFooter1, laFooter2, laFooter3, laFilenaam, laNumHLW, laIndex };
enum class Edit { edTitel, edDescription, edLeesDir, edWoordfile, edZoek };
enum class Memo { meVervang, meVervangen };
enum class MenuItem { miProcess, miSave };
enum class Button { btReviewRisky };
enum class CheckBox { cbSentenceStarts };
enum class Page { tiSettings, tiGetallen, TabItem2, TabItem3, tiBewerken };

// What the open-file dialog is given each time it is shown.
struct OpenDialogRequest
{
    // 1-based into "CTM-files|*.ctm|Text-files|*.txt|All files|*.*".
    int filterIndex = 1;
    // Opened in when it names an existing folder (see FileNames::dialogStartFolder).
    QString initialDir;
    // The name last accepted in this dialog, shown in its name box.
    QString fileName;
};

// The answer to "the capital-word list has changes that are not saved".
enum class UnsavedListAnswer { Save, Discard, Cancel };

class IVelkaroDisplay
{
public:
    static constexpr int gridRows = 10;
    static constexpr int gridColumns = 2;

    virtual ~IVelkaroDisplay() = default;

    virtual void setLabelText(Label label, const QString &text) = 0;

    virtual QString editText(Edit edit) const = 0;
    virtual void setEditText(Edit edit, const QString &text) = 0;

    virtual void clearMemo(Memo memo) = 0;
    // Appends the lines at the end in one go, so a long list is drawn once.
    virtual void appendMemoLines(Memo memo, const QStringList &lines) = 0;

    // Replaces every line of lbHLW, drawn once; afterwards no line is selected.
    virtual void setListBoxContent(const QStringList &lines) = 0;
    // The same from a word list, which the logic hands over as it is: a
    // display that shows no list box need not make 100,000 strings of it.
    virtual void setListBoxWords(const SortedWordList &list);
    // Selects line `index` and scrolls it into view; -1 selects nothing and
    // does not scroll; the index already selected changes nothing.
    virtual void setListBoxSelection(qsizetype index) = 0;

    // A cell of sgResultaat. Outside the 10 rows and 2 columns it raises
    // "Column index, %d, out of bounds" or "Row index, %d, out of bounds".
    void setGridCell(int column, int row, const QString &text);

    virtual void setMenuItemEnabled(MenuItem item, bool enabled) = 0;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    // Shows a check box ticked or not, without it reporting a click.
    virtual void setCheckBoxChecked(CheckBox box, bool checked);
    virtual void setActivePage(Page page) = 0;
    virtual void setWindowPosition(int left, int top) = 0;
    virtual void closeWindow() = 0;

    // The three modal dialogs; each returns whether the user accepted and
    // then gives a full path.
    virtual bool executeOpenDialog(const OpenDialogRequest &request, QString *fileName) = 0;
    virtual bool executeSaveDialog(const QString &proposedName, QString *fileName) = 0;
    virtual bool selectDirectory(const QString &prompt, const QString &startDir, QString *directory) = 0;

    // Learning from corrected transcripts: the files to learn from (several,
    // plain text or .ctm; the dialog starts in `startDir` as the open-file
    // dialog does, whose remembered name it leaves alone), then the proposed
    // changes, which the user ticks and accepts or cancels.
    virtual bool chooseCorrectedTranscripts(const QString &startDir, QStringList *fileNames) = 0;
    virtual bool reviewLearning(LearnReview &review) = 0;
    // The risky replacements of the last "Process", which the user unticks
    // and accepts or cancels.
    virtual bool reviewRiskyReplacements(RiskReview &review) = 0;

    // The failure display: the error's text, already in its final form.
    virtual void showFailure(const QString &text) = 0;

    // Asked before a list in memory that differs from its word file
    // (`fileName`, empty when it has none) is dropped: saved first,
    // discarded, or the action cancelled. A display without the question
    // (the command line) discards, as every display did before it asked.
    virtual UnsavedListAnswer askSaveWordList(const QString &fileName);

protected:
    virtual void writeGridCell(int column, int row, const QString &text) = 0;
};
