/*
 * Plays the window and its user for the logic under test. Calls that show something store it in
 * public members, where a test reads it back. Calls that open a dialog first log the request, then
 * take the front answer of that dialog's queue, so a test fills the queues before it triggers the
 * action. A dialog with no answer left fails the test and behaves as cancelled.
 */
#include "RecordingDisplay.h"

#include <QTest>

namespace {

// A text answer sets *result and returns true; std::nullopt clears *result and returns false. With
// the queue {"a.ctm", nullopt}, the first call gives "a.ctm" and true, the second an empty text
// and false.
bool answer(QList<std::optional<QString>> &queue, const char *dialog, QString *result)
{
    if (queue.isEmpty()) {
        // qFail records the failure but does not leave this function, so it goes on as if the user
        // cancelled.
        QTest::qFail(qPrintable(QStringLiteral("unexpected %1 dialog").arg(QLatin1StringView(dialog))),
                     __FILE__, __LINE__);
        result->clear();
        return false;
    }
    const std::optional<QString> next = queue.takeFirst();
    *result = next.value_or(QString());
    return next.has_value();
}

template<typename Review>
bool answerReview(QList<std::function<bool(Review &)>> &queue, const char *dialog, Review &review)
{
    if (queue.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected %1 dialog").arg(QLatin1StringView(dialog))), __FILE__,
                     __LINE__);
        return false;
    }
    // Taken off the queue before it runs, so each answer serves one dialog.
    return queue.takeFirst()(review);
}

} // namespace

RecordingDisplay::RecordingDisplay()
{
    // The designed texts, before start-up overwrites them.
    labels[Label::laFooter1] = QStringLiteral("Footer 1");
    labels[Label::laFooter2] = QStringLiteral("Footer 2");
    labels[Label::laFooter3] = QStringLiteral("Footer 3");
    labels[Label::laFilenaam] = QStringLiteral("laFilenaam");
    labels[Label::laNumHLW] = QStringLiteral("laNumHLW");
    labels[Label::laIndex] = QStringLiteral("Index Search word");
}

void RecordingDisplay::setLabelText(Label label, const QString &text)
{
    labels[label] = text;
}

QString RecordingDisplay::editText(Edit edit) const
{
    return edits.value(edit);
}

void RecordingDisplay::setEditText(Edit edit, const QString &text)
{
    edits[edit] = text;
}

void RecordingDisplay::clearMemo(Memo m)
{
    memo(m).clear();
}

void RecordingDisplay::appendMemoLines(Memo m, const QStringList &lines)
{
    memo(m) += lines;
}

void RecordingDisplay::setListBoxContent(const QStringList &lines)
{
    lbHLW = lines;
    // A refill drops the selection; an index into the old lines could lie past the end of the new
    // ones.
    lbHLWSelection = -1;
    ++listBoxRefills;
}

void RecordingDisplay::setListBoxSelection(qsizetype index)
{
    // -1 means nothing selected. QVERIFY2 returns on failure, so an index outside the list keeps
    // the earlier selection.
    QVERIFY2(index >= -1 && index < lbHLW.size(), "selection outside the list box");
    lbHLWSelection = index;
}

void RecordingDisplay::setMenuItemEnabled(MenuItem item, bool enabled)
{
    (item == MenuItem::miProcess ? miProcessEnabled : miSaveEnabled) = enabled;
}

void RecordingDisplay::setButtonEnabled(Button, bool enabled)
{
    // The one flag takes the state for whatever button is passed.
    btReviewRiskyEnabled = enabled;
}

void RecordingDisplay::setActivePage(Page page)
{
    activePage = page;
}

void RecordingDisplay::setWindowPosition(int left, int top)
{
    windowPosition = qMakePair(left, top);
}

void RecordingDisplay::closeWindow()
{
    closed = true;
}

bool RecordingDisplay::executeOpenDialog(const OpenDialogRequest &request, QString *fileName)
{
    openRequests.append(request);
    return answer(openAnswers, "open-file", fileName);
}

bool RecordingDisplay::executeSaveDialog(const QString &proposedName, QString *fileName)
{
    saveProposals.append(proposedName);
    return answer(saveAnswers, "save-file", fileName);
}

bool RecordingDisplay::selectDirectory(const QString &prompt, const QString &startDir, QString *directory)
{
    directoryRequests.append(qMakePair(prompt, startDir));
    return answer(directoryAnswers, "folder picker", directory);
}

bool RecordingDisplay::chooseCorrectedTranscripts(const QString &startDir, QStringList *fileNames)
{
    correctedRequests.append(startDir);
    if (correctedAnswers.isEmpty()) {
        QTest::qFail("unexpected corrected-transcripts dialog", __FILE__, __LINE__);
        return false;
    }
    const std::optional<QStringList> next = correctedAnswers.takeFirst();
    *fileNames = next.value_or(QStringList());
    return next.has_value();
}

void RecordingDisplay::setCheckBoxChecked(CheckBox box, bool checked)
{
    checkBoxes[box] = checked;
}

bool RecordingDisplay::reviewLearning(LearnReview &review)
{
    learnReviews.append(review);
    return answerReview(learnAnswers, "learning review", review);
}

bool RecordingDisplay::reviewRiskyReplacements(RiskReview &review)
{
    riskReviews.append(review);
    return answerReview(riskAnswers, "risky-replacements review", review);
}

void RecordingDisplay::showFailure(const QString &text)
{
    failures.append(text);
}

void RecordingDisplay::writeGridCell(int column, int row, const QString &text)
{
    // Row first in storage, column first in the parameters.
    grid[row][column] = text;
}
