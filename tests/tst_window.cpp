/*
 * Drives the application's main window with synthetic clicks and keys and checks what a user would
 * see: labels, grid rows, memos, dialogs and the files written. The window gets a pointer to a
 * scripted dialog runner, so a test queues its answers first, triggers the action, and afterwards
 * reads back how the dialogs were set up. Settings and the word list are loaded while the window
 * is constructed, so files meant for the start-up must exist before that. A fresh temporary
 * folder, made the current folder before each test, holds the files that relative names refer to.
 */
#include "IDialogRunner.h"
#include "LearnDialog.h"
#include "LearnReview.h"
#include "LineMemo.h"
#include "TestFixture.h"
#include "mainVelkaro.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QClipboard>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// What the user does in a memo before pressing Ctrl+C.
using MemoGesture = std::function<void(LineMemo *)>;
// Lets a test-data column hold a gesture, since the columns store their values through Qt's
// meta-type system. It has to stand outside the unnamed namespace and before the first addColumn
// or QFETCH of the type.
Q_DECLARE_METATYPE(MemoGesture)

namespace {

// Answers the window's dialogs from a script and remembers how each dialog
// was set up, so no test ever waits on a modal dialog.
class ScriptedDialogs : public IDialogRunner
{
public:
    // The values are copied because the dialog belongs to the caller and may be gone when the test
    // looks. Both file dialog methods fill this struct by position, so a field added or moved here
    // must be added or moved in both lists.
    struct FileDialogSeen
    {
        QFileDialog::AcceptMode acceptMode;
        QFileDialog::FileMode fileMode;
        QFileDialog::Options options;
        QStringList nameFilters;
        QString selectedNameFilter;
        QString directory;
        // The first selected file at the moment the dialog would have opened, or an empty string
        // when nothing is selected.
        QString nameBox;
        QString title;
        // Kept for comparing its identity with the window; nothing is read through it.
        QWidget *parent;
    };
    // Serves message boxes and questions alike. For a question, the text field holds the main
    // text, a space and the informative text.
    struct MessageBoxSeen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat textFormat;
        QWidget *parent;
    };

    // std::nullopt: the user cancels.
    QList<std::optional<QString>> answers;
    // Grows by one for each file dialog of a test, cancelled and unexpected ones included, so an
    // index counts from the start of the test and not from the last action.
    QList<FileDialogSeen> fileDialogs;
    // Tests compare its size before and after a step: an unchanged size shows that the step
    // reported no error.
    QList<MessageBoxSeen> messageBoxes;
    // Several files at once, and the window's own dialogs: each script looks
    // at the dialog, may tick and untick in it, and says whether OK is pressed.
    QList<std::optional<QStringList>> fileListAnswers;
    // A script runs in place of the modal loop, on the dialog the window has already filled.
    // Returning true stands for OK and false for Cancel.
    QList<std::function<bool(QDialog &)>> dialogScripts;

    // The dialog is not shown. Its set-up is recorded first, so it can be inspected even when the
    // answer is a cancel, and then the next queued answer decides the result.
    bool runFileDialog(QFileDialog &dialog, QString *path) override
    {
        fileDialogs.append({dialog.acceptMode(), dialog.fileMode(), dialog.options(), dialog.nameFilters(),
                            dialog.selectedNameFilter(), dialog.directory().absolutePath(),
                            dialog.selectedFiles().value(0), dialog.windowTitle(), dialog.parentWidget()});
        if (answers.isEmpty()) {
            // qFail marks the test as failed but does not leave this method, so the explicit
            // return is needed; the window then sees a cancelled dialog and can carry on to the
            // end of the test.
            QTest::qFail("a file dialog that the test did not expect", __FILE__, __LINE__);
            return false;
        }
        // Answers are used up in order, one for each dialog. With a word file and a transcript
        // queued, the word file button must be clicked before Open.
        const std::optional<QString> next = answers.takeFirst();
        if (next)
            *path = *next;
        // On a cancel the caller's path is left untouched and false is returned, which the folder
        // picker test relies on to see the old text kept.
        return next.has_value();
    }

    // The counterpart for choosing several files at once. It records into the same list as the
    // single-file dialog, so a test finds both kinds in the order they came up, but it takes its
    // answers from a separate queue.
    bool runFilesDialog(QFileDialog &dialog, QStringList *paths) override
    {
        fileDialogs.append({dialog.acceptMode(), dialog.fileMode(), dialog.options(), dialog.nameFilters(),
                            dialog.selectedNameFilter(), dialog.directory().absolutePath(),
                            dialog.selectedFiles().value(0), dialog.windowTitle(), dialog.parentWidget()});
        if (fileListAnswers.isEmpty()) {
            QTest::qFail("a file dialog for several files that the test did not expect", __FILE__, __LINE__);
            return false;
        }
        // An engaged but empty list would still count as OK with no files; std::nullopt is what
        // stands for a cancel.
        const std::optional<QStringList> next = fileListAnswers.takeFirst();
        if (next)
            *paths = *next;
        return next.has_value();
    }

    // The check for an empty queue comes before takeFirst, which must not be called on an empty
    // list.
    bool runDialog(QDialog &dialog) override
    {
        if (dialogScripts.isEmpty()) {
            QTest::qFail("a dialog that the test did not expect", __FILE__, __LINE__);
            return false;
        }
        // The script is taken out of the queue before it is called, so it runs exactly once and a
        // following dialog gets the next script.
        return dialogScripts.takeFirst()(dialog);
    }

    // No answer is needed and an unexpected box does not fail by itself. A test that expects no
    // error has to check that messageBoxes is empty or has not grown.
    void runMessageBox(QMessageBox &box) override
    {
        messageBoxes.append({box.windowTitle(), box.text(), box.icon(), box.standardButtons(), box.textFormat(),
                             box.parentWidget()});
    }

    // The questions asked, with their informative text after the text; each
    // takes the next answer.
    QList<MessageBoxSeen> questions;
    // cleanup() checks that this queue is used up, so a test that queues an answer also claims
    // that the question is asked.
    QList<QMessageBox::StandardButton> questionAnswers;

    // Returns the button the script names as if the user had pressed it. The two texts are joined
    // so that a test can search the whole wording at once, whichever part a word stands in.
    int runQuestion(QMessageBox &box) override
    {
        questions.append({box.windowTitle(), box.text() + u' ' + box.informativeText(), box.icon(),
                          box.standardButtons(), box.textFormat(), box.parentWidget()});
        if (questionAnswers.isEmpty()) {
            QTest::qFail("a question that the test did not expect", __FILE__, __LINE__);
            // Cancel makes the window drop the action that led to the question, the least
            // intrusive outcome for a test that has already failed.
            return QMessageBox::Cancel;
        }
        return questionAnswers.takeFirst();
    }
};

QByteArray contentOf(const QString &name)
{
    return TempFolder::read(name);
}

// Deliberately not in alphabetical order. Once loaded, the list is sorted, so the tests expect
// Amsterdam at index 0, Nederland at 1 and Utrecht at 2.
const QByteArray capitalWords = "Utrecht\nAmsterdam\nNederland\n";
// Five words, of which utrecht comes twice, so the counts are 5 in total and 4 unique. With the
// capital words above, amsterdam is replaced once and utrecht twice: 2 unique replacements and 3
// in all.
const QByteArray transcript = "journaal 1 0.10 0.30 in 0.99\n"
                              "journaal 1 0.40 0.50 utrecht 0.98\n"
                              "journaal 1 0.90 0.20 en 0.97\n"
                              "journaal 1 1.10 0.40 amsterdam 0.95\n"
                              "journaal 1 1.50 0.40 utrecht 0.90\n";

} // namespace

// Qt Test calls the private slots as test functions and runs init() and cleanup() around each one,
// and around each row of a slot that has a matching _data slot. The tests share nothing but the
// members below, which init() renews, so their order does not matter.
class TestWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startedState();
    void startupReadsTheWordListOfTheSettings();
    void failingStartupStillOpensAUsableWindow();
    void openProcessSave();
    void failureReachesTheMessageBox();
    void folderPicker();
    void searchRunsTwiceOnSearch();
    void searchRunsBeforeTheAdd();
    void searchRunsBeforeTheSave();
    void tabHeaderClickSearchesOnce();
    void enterAndSpeedButtonsDoNotSearch();
    void searchFollowsAnActionThatHidesTheEdit();
    void sizesHoldWhenEnlarged();
    void exitClosesTheWindow();
    void keyboardItemOfTheMenuBarIsHighlighted();
    void tabReachesTheSettingsButtons();
    void wordFileFailureStillShowsTheSettings();
    void memosShowTheirBeginningAfterProcess();
    void memoSelectsAndCopies_data();
    void memoSelectsAndCopies();
    void memoTakesWhatTheUserTypes();
    void firstSizeFitsTheScreen();
    void smallestWindowKeepsEveryPageUsable();
    void transcriptsNamedAtStartOpenAsIfChosen();
    void learnAndReviewRiskyReplacements();
    void reviewLoadsALargeEntryWhenOpened();
    void unsavedListIsAskedAbout_data();
    void unsavedListIsAskedAbout();
    void riskCountsFollowTheReview();
    void reviewSortsFiltersAndUnticks();
    void learnDialogKeyboardSortAndFilter();
    void learnSummaryNamesTheCount_data();
    void learnSummaryNamesTheCount();
    void longPathsDoNotWidenTheWindow();

private:
    // Gives the full path of a name in the temporary folder, for comparing with what the window
    // shows. It needs m_dir, so it works from init() onwards.
    QString path(const QString &name) const { return m_dir->path(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const { m_dir->write(name, bytes); }
    // A shown, active window, so focus moves as for a user.
    std::unique_ptr<TformVelkaro> shownWindow();
    // Fills the capital-word list through "Select the "Woordfile"" and types
    // `word` into the search edit, which keeps the focus.
    void prepareSearch(TformVelkaro &w, const QString &word);
    // Clicks at the item's place in the menu bar instead of triggering its action, so a disabled
    // item stays without effect as it would for a user.
    void clickMenuItem(TformVelkaro &w, const char *name);
    // Two risky entries, Will and And, each replaced twice by Process.
    std::unique_ptr<TformVelkaro> processedWithTwoRiskyEntries();
    static QString labelText(const TformVelkaro &w, const char *name);
    static QString gridRow(const TformVelkaro &w, int row);

    // Finds a control by its object name and class. A missing control, or one that is not a T,
    // stops the whole run with its name, which is why callers may dereference the result at once.
    // Asking for a base class such as QWidget works for any control.
    template<typename T>
    static T *control(const TformVelkaro &w, const char *name)
    {
        T *found = w.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Where the toolkit's file dialog keeps its own state (QSettings,
    // resolved once per process), away from every real folder.
    QTemporaryDir m_toolkitSettings;
    // The transcripts and word files; its "config" is the config folder.
    std::unique_ptr<TempFolder> m_dir;
    // Restored by cleanup(), so that the temporary folder is no longer the current folder when the
    // next init() deletes it.
    QString m_previousCurrent;
    // Windows hold a pointer to this object. It is a member, so it outlives the window that a test
    // creates as a local variable.
    ScriptedDialogs m_dialogs;
};

// Runs once, before the first test. Both settings apply to the whole process and have to be made
// before a file dialog or a QSettings object exists.
void TestWindow::initTestCase()
{
    QVERIFY(m_toolkitSettings.isValid());
    // setPath affects only QSettings objects created afterwards, so this cannot wait until a test
    // has opened a dialog.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_toolkitSettings.path());
    // Qt's own dialogs, whatever the desktop the tests run on offers.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestWindow::init()
{
    // Assigning the new folder destroys the one of the previous test, together with the files in
    // it.
    m_dir = std::make_unique<TempFolder>();
    // The default word file is a bare name, looked for in the current folder.
    m_previousCurrent = QDir::currentPath();
    // Makes bare names such as "Hoofdletters.txt" or "a.ctm" resolve inside the temporary folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Drops leftover answers and also the recorded dialogs, so each test can count its dialogs
    // from zero.
    m_dialogs = ScriptedDialogs();
}

void TestWindow::cleanup()
{
    // Stands before the checks because a failing QVERIFY2 returns at once, which would leave the
    // process in the temporary folder.
    QDir::setCurrent(m_previousCurrent);
    // An answer left over means that a dialog the test counted on did not open, even if every
    // other check passed.
    QVERIFY2(m_dialogs.answers.isEmpty(), "scripted dialog answers left unused");
    QVERIFY2(m_dialogs.questionAnswers.isEmpty(), "scripted question answers left unused");
}

// Construction already runs the start-up steps, so a test writes its settings and word file before
// calling this. Waiting for activation matters because the search tests depend on real focus
// changes.
std::unique_ptr<TformVelkaro> TestWindow::shownWindow()
{
    auto w = std::make_unique<TformVelkaro>(&m_dialogs);
    w->show();
    w->activateWindow();
    // QVERIFY cannot be used here, since it returns without a value and this function returns a
    // window; qFatal stops the run instead.
    if (!QTest::qWaitForWindowActive(w.get()))
        qFatal("the window did not become active");
    return w;
}

// Leaves the window one step short of a search: the sorted list loaded, the word typed, the focus
// in the edit. It uses one path answer and adds one recorded file dialog, which later counts must
// include. A failing check returns from this helper only, while the test is already marked as
// failed.
void TestWindow::prepareSearch(TformVelkaro &w, const QString &word)
{
    writeFile(path(u"words.txt"_s), capitalWords);
    // Replaces whatever was queued before, so a test sets its own answers after calling this
    // helper.
    m_dialogs.answers = {path(u"words.txt"_s)};
    // The button lies on the Settings page, which need not be in front: QTest delivers the click
    // to the widget itself.
    QTest::mouseClick(control<QAbstractButton>(w, "btWoordfile"), Qt::LeftButton);
    // The page must come to the front first, since an edit on a hidden page cannot take the focus.
    control<QTabWidget>(w, "tcData")->setCurrentWidget(control<QWidget>(w, "tiBewerken"));
    auto *edZoek = control<QLineEdit>(w, "edZoek");
    edZoek->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(edZoek, word);
    QVERIFY(edZoek->hasFocus());
    // The label still has its starting text, which shows that typing alone does not search. The
    // search tests measure their changes from this state.
    QCOMPARE(labelText(w, "laIndex"), u"Index Search word"_s);
}

void TestWindow::clickMenuItem(TformVelkaro &w, const char *name)
{
    auto *menuBar = control<QMenuBar>(w, "mbCorrector");
    QAction *item = control<QAction>(w, name);
    // The item's rectangle is in the menu bar's own coordinates, so its centre can be passed on
    // unchanged.
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(item).center());
}

QString TestWindow::labelText(const TformVelkaro &w, const char *name)
{
    return control<QLabel>(w, name)->text();
}

// Joins number and description with a bar, so one comparison covers the whole row. A cell without
// an item counts as empty text, and an untouched row therefore reads "|".
QString TestWindow::gridRow(const TformVelkaro &w, int row)
{
    auto *grid = control<QTableWidget>(w, "sgResultaat");
    auto cell = [&](int column) { return grid->item(row, column) ? grid->item(row, column)->text() : QString(); };
    return cell(0) + u'|' + cell(1);
}

// Neither settings nor word file exist here, as on a first start. The window is built but not
// shown, so position and size are the designed ones, untouched by any screen.
void TestWindow::startedState()
{
    TformVelkaro w(&m_dialogs);

    QCOMPARE(w.objectName(), u"formVelkaro"_s);
    QCOMPARE(w.windowTitle(), u"Velkaro"_s);
    QCOMPARE(w.pos(), QPoint(150, 50));
    QCOMPARE(w.size(), QSize(1412, 596));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128},
                                                            {256, 256}}));
    QVERIFY(m_dialogs.messageBoxes.isEmpty());

    QCOMPARE(labelText(w, "HeaderLabel"), u"Velkaro V1.3"_s);
    QCOMPARE(control<QLabel>(w, "HeaderLabel")->font().pointSize(), 20);
    for (const char *image : {"Image1", "Image2"}) {
        QCOMPARE(control<QLabel>(w, image)->size(), QSize(81, 48));
        QVERIFY(!control<QLabel>(w, image)->pixmap().isNull());
    }

    // The four commands in order, with icons; Process and Save disabled.
    const QList<QAction *> items = control<QMenuBar>(w, "mbCorrector")->actions();
    // Collecting the names and texts first lets one comparison cover order and number together,
    // and a failure shows where the lists part.
    QStringList names, texts;
    for (QAction *item : items) {
        names << item->objectName();
        texts << item->text();
        QVERIFY(!item->icon().isNull());
        // Without a submenu a single click runs the command, which clickMenuItem() relies on.
        QVERIFY(!item->menu());
        QVERIFY(item->shortcut().isEmpty());
    }
    QCOMPARE(names, (QStringList{u"miExit"_s, u"miOpen"_s, u"miProcess"_s, u"miSave"_s}));
    QCOMPARE(texts, (QStringList{u"Exit"_s, u"Open"_s, u"Process"_s, u"Save"_s}));
    QVERIFY(items[0]->isEnabled() && items[1]->isEnabled());
    // Process waits for an opened transcript and Save for a finished Process; openProcessSave()
    // follows both changes.
    QVERIFY(!items[2]->isEnabled() && !items[3]->isEnabled());

    // The five pages in order, "Meta data" in front after start-up.
    auto *tcData = control<QTabWidget>(w, "tcData");
    QStringList pageNames, headers;
    for (int i = 0; i < tcData->count(); ++i) {
        pageNames << tcData->widget(i)->objectName();
        headers << tcData->tabText(i);
        QVERIFY(!tcData->tabIcon(i).isNull());
    }
    QCOMPARE(pageNames, (QStringList{u"tiSettings"_s, u"tiGetallen"_s, u"TabItem2"_s, u"TabItem3"_s, u"tiBewerken"_s}));
    QCOMPARE(headers, (QStringList{u"Settings"_s, u"Meta data"_s, u"Unique Words"_s, u"Words to be replaced"_s,
                                   u"Elaborate Woordenfile"_s}));
    QCOMPARE(tcData->currentWidget()->objectName(), u"tiGetallen"_s);

    for (const char *footer : {"laFooter1", "laFooter3"})
        QCOMPARE(labelText(w, footer), QString());
    // No "Hoofdletters.txt" in the working folder: the footer says why the
    // list is empty, and where the file was looked for.
    QCOMPARE(labelText(w, "laFooter2"), u"Hoofdletters.txt not found in "_s + QDir::toNativeSeparators(m_dir->path()));
    // No list was read, so this label still shows its designed text, which equals its object name.
    // laFilenaam has been given another text by now, hence the opposite check on it.
    QCOMPARE(labelText(w, "laNumHLW"), u"laNumHLW"_s);
    QCOMPARE(labelText(w, "laIndex"), u"Index Search word"_s);
    QVERIFY(labelText(w, "laFilenaam") != u"laFilenaam"_s);
    QCOMPARE(control<QListView>(w, "lbHLW")->model()->rowCount(), 0);
    QVERIFY(control<LineMemo>(w, "meVervang")->isEmpty());
    QVERIFY(control<LineMemo>(w, "meVervangen")->isEmpty());

    auto *grid = control<QTableWidget>(w, "sgResultaat");
    // The ten rows exist from the start, before there is anything to count, so later steps can
    // fill fixed rows: row 0 the total, row 1 the unique words, row 2 the size of the word list.
    QCOMPARE(grid->rowCount(), 10);
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), u"Number"_s);
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), u"Description"_s);
    QCOMPARE(grid->columnWidth(0), 100);
    QCOMPARE(grid->columnWidth(1), 668);
    QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < 10; ++row)
        QCOMPARE(gridRow(w, row), u"|"_s);

    // Settings-page buttons take the focus by Tab only, never by a click;
    // page-5 buttons take it by a click too.
    for (const char *name : {"btOpenLeesDir", "btWoordfile", "btSlaInstellingenOp"}) {
        // An exact comparison: any extra focus flag would let a click take the focus from the
        // search edit and so start a search.
        QCOMPARE(control<QWidget>(w, name)->focusPolicy(), Qt::TabFocus);
        QVERIFY(control<QWidget>(w, name)->font().bold());
    }
    // A press on one of these takes the focus from edZoek, and that is what makes the search run
    // before the button's own action. Only the click flag is tested, so other flags may be set as
    // well.
    for (const char *name : {"btZoek", "btAddWoord", "btSaveWoorden"})
        QVERIFY(control<QWidget>(w, name)->focusPolicy() & Qt::ClickFocus);
    QVERIFY(control<QLabel>(w, "Label16")->font().bold());
    QCOMPARE(control<QGroupBox>(w, "gbSettings")->title(), u"Directories and Files"_s);
    QCOMPARE(control<QGroupBox>(w, "gbHoofdletterwoorden")->title(), u"Capital words"_s);
}

void TestWindow::startupReadsTheWordListOfTheSettings()
{
    // A first start names "Hoofdletters.txt" in the current folder.
    writeFile(path(u"Hoofdletters.txt"_s), capitalWords);
    // The word file has to be there before this line, because the constructor reads it.
    TformVelkaro w(&m_dialogs);

    QVERIFY(m_dialogs.messageBoxes.isEmpty());
    QCOMPARE(control<QListView>(w, "lbHLW")->model()->rowCount(), 3);
    QCOMPARE(labelText(w, "laNumHLW"), u"3 Hoofdletterwoorden"_s);
    QCOMPARE(labelText(w, "laFooter3"), u"3 Capital words read"_s);
    // Row 2 is the third line of the grid; its 3 is the number of words in capitalWords.
    QCOMPARE(gridRow(w, 2), u"3|Number of words in the Hoofdletterlijst"_s);
    QCOMPARE(labelText(w, "laFooter2"), QString()); // found: nothing to say
    // A word list alone is not enough for Process; a transcript is needed too.
    QVERIFY(!control<QAction>(w, "miProcess")->isEnabled());
    QCOMPARE(control<QTabWidget>(w, "tcData")->currentWidget()->objectName(), u"tiGetallen"_s);
}

void TestWindow::failingStartupStillOpensAUsableWindow()
{
    // Two elements are opened and not closed, so the XML is malformed and reading the settings
    // fails.
    writeFile(u"config/Velkaro/velkarosetting.xml"_s, "<invoer><waarden>");

    auto w = shownWindow();
    // One failure gives one message. The size is checked before the first box is read, so a
    // missing message fails here and not on an invalid index.
    QCOMPARE(m_dialogs.messageBoxes.size(), 1);
    QCOMPARE(m_dialogs.messageBoxes[0].title, u"Error"_s);
    // The sequence stopped before "Meta data" was brought to the front.
    QCOMPARE(control<QTabWidget>(*w, "tcData")->currentWidget()->objectName(), u"tiBewerken"_s);
    // Nothing was read: the label says nothing (not its designed name).
    QCOMPARE(labelText(*w, "laFilenaam"), QString());

    writeFile(path(u"a.ctm"_s), transcript);
    m_dialogs.answers = {path(u"a.ctm"_s)};
    clickMenuItem(*w, "miOpen");
    // Opening a transcript works after the failed start, and its five words are counted as usual.
    QCOMPARE(gridRow(*w, 0), u"5|Number of CTM-words (total)"_s);
    // Still the single message from the start-up, so Open reported nothing.
    QCOMPARE(m_dialogs.messageBoxes.size(), 1);
}

// Follows one transcript through the whole use of the program: choose the word file, open,
// process, save. At each step it checks the dialog's set-up, the labels and which commands are
// enabled.
void TestWindow::openProcessSave()
{
    writeFile(path(u"words.txt"_s), capitalWords);
    writeFile(path(u"journaal.ctm"_s), transcript);
    writeFile(path(u"out.ctm"_s), "an older file that Save replaces without a question");
    auto w = shownWindow();
    // With no settings stored, the dialogs start in the folder of the settings file. It is made
    // absolute to match the form in which the runner records folders.
    const QString startFolder = QDir(m_dir->path(u"config/Velkaro"_s)).absolutePath();

    m_dialogs.answers = {path(u"words.txt"_s)};
    QTest::mouseClick(control<QAbstractButton>(*w, "btWoordfile"), Qt::LeftButton);
    // Guards the access to index 0 below: without a dialog the test ends here.
    QCOMPARE(m_dialogs.fileDialogs.size(), 1);
    {
        const auto &seen = m_dialogs.fileDialogs[0];
        QCOMPARE(seen.parent, w.get());
        // The desktop's own dialog where it has one: Qt decides, not the window.
        QVERIFY(!(seen.options & QFileDialog::DontUseNativeDialog));
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
        // A typed name of a missing file is accepted by the dialog itself.
        QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
        QCOMPARE(seen.nameFilters, (QStringList{u"CTM-files (*.ctm)"_s, u"Text-files (*.txt)"_s, u"All files (*.*)"_s}));
        QCOMPARE(seen.selectedNameFilter, u"Text-files (*.txt)"_s);
        QCOMPARE(seen.directory, startFolder);
    }
    // The footer shows the bare file name, while the edit on the Settings page takes the full
    // path.
    QCOMPARE(labelText(*w, "laFooter2"), u"words.txt"_s);
    QCOMPARE(control<QLineEdit>(*w, "edWoordfile")->text(), path(u"words.txt"_s));
    QVERIFY(!control<QAction>(*w, "miProcess")->isEnabled());

    m_dialogs.answers = {path(u"journaal.ctm"_s)};
    clickMenuItem(*w, "miOpen");
    QCOMPARE(m_dialogs.fileDialogs.size(), 2);
    {
        const auto &seen = m_dialogs.fileDialogs[1];
        QCOMPARE(seen.selectedNameFilter, u"CTM-files (*.ctm)"_s);
        QCOMPARE(seen.directory, startFolder);
        // The name accepted last, for either purpose, stands in the name box.
        QCOMPARE(seen.nameBox, path(u"words.txt"_s));
    }
    // The transcript has five lines but only four different words, because utrecht comes twice.
    QCOMPARE(gridRow(*w, 0), u"5|Number of CTM-words (total)"_s);
    QCOMPARE(gridRow(*w, 1), u"4|Number of CTM-words (unique"_s);
    QCOMPARE(labelText(*w, "laFooter1"), u"journaal.ctm"_s);
    QVERIFY(control<QAction>(*w, "miProcess")->isEnabled());
    QVERIFY(!control<QAction>(*w, "miSave")->isEnabled());

    // Moves away from "Meta data", so that finding it in front after Process proves that Process
    // brought it there.
    control<QTabWidget>(*w, "tcData")->setCurrentIndex(0);
    clickMenuItem(*w, "miProcess");
    // The two words are amsterdam and utrecht; with utrecht replaced twice, the next row counts
    // three replacements.
    QCOMPARE(gridRow(*w, 3), u"2|Number of unique words that will be replaced"_s);
    QCOMPARE(gridRow(*w, 4), u"3|Total amount of words that was replaced"_s);
    // This memo names each replaced word once, in alphabetical order. The other one lists each
    // single replacement in transcript order, so Utrecht stands there twice.
    QCOMPARE(control<LineMemo>(*w, "meVervang")->text(), u"amsterdam\nutrecht"_s);
    QCOMPARE(control<LineMemo>(*w, "meVervangen")->text(), u"Utrecht\nAmsterdam\nUtrecht"_s);
    QCOMPARE(control<QTabWidget>(*w, "tcData")->currentWidget()->objectName(), u"tiGetallen"_s);
    QVERIFY(control<QAction>(*w, "miSave")->isEnabled());

    m_dialogs.answers = {path(u"out.ctm"_s)};
    clickMenuItem(*w, "miSave");
    QCOMPARE(m_dialogs.fileDialogs.size(), 3);
    {
        const auto &seen = m_dialogs.fileDialogs[2];
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        // The opened transcript's own name is proposed: the dialog asks
        // before it replaces a file (the test's runner answers for the user).
        QVERIFY(!(seen.options & QFileDialog::DontConfirmOverwrite));
        QCOMPARE(seen.nameBox, path(u"journaal.ctm"_s));
    }
    // The saved file begins with a UTF-8 byte order mark and uses CR LF line ends, though the
    // input had neither. Only the word field changes; names, times and scores are copied as they
    // were. The exact comparison also shows that nothing of the older file remains.
    QCOMPARE(contentOf(path(u"out.ctm"_s)), QByteArray("\xEF\xBB\xBF"
                                                       "journaal 1 0.10 0.30 in 0.99\r\n"
                                                       "journaal 1 0.40 0.50 Utrecht 0.98\r\n"
                                                       "journaal 1 0.90 0.20 en 0.97\r\n"
                                                       "journaal 1 1.10 0.40 Amsterdam 0.95\r\n"
                                                       "journaal 1 1.50 0.40 Utrecht 0.90\r\n"));
    QVERIFY(m_dialogs.messageBoxes.isEmpty());
}

void TestWindow::failureReachesTheMessageBox()
{
    auto w = shownWindow();
    // A name that looks like markup must be shown as typed.
    const QString missing = path(u"<b>gone</b>.ctm"_s);
    m_dialogs.answers = {missing};
    clickMenuItem(*w, "miOpen");

    QCOMPARE(m_dialogs.messageBoxes.size(), 1);
    // A reference into the list of boxes, so it must not be used once another box has been added.
    const auto &box = m_dialogs.messageBoxes[0];
    QCOMPARE(box.title, u"Error"_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, w.get());
    QCOMPARE(box.textFormat, Qt::PlainText);
    // Only the beginning and the closing full stop are compared; the reason in between is left
    // open.
    QVERIFY2(box.text.startsWith(u"Cannot open file \""_s + missing + u"\". "_s), qPrintable(box.text));
    QVERIFY(box.text.endsWith(u'.'));

    // The window goes on: the next open works.
    writeFile(path(u"a.ctm"_s), transcript);
    m_dialogs.answers = {path(u"a.ctm"_s)};
    clickMenuItem(*w, "miOpen");
    QCOMPARE(gridRow(*w, 0), u"5|Number of CTM-words (total)"_s);
    // The count is still one, so the second Open went through without a message.
    QCOMPARE(m_dialogs.messageBoxes.size(), 1);
}

void TestWindow::folderPicker()
{
    auto w = shownWindow();
    const QString chosen = path(u"transcripts"_s);
    QVERIFY(QDir().mkpath(chosen));
    // The first click gets the folder and the second one a cancel.
    m_dialogs.answers = {chosen, std::nullopt};

    QTest::mouseClick(control<QAbstractButton>(*w, "btOpenLeesDir"), Qt::LeftButton);
    QCOMPARE(m_dialogs.fileDialogs.size(), 1);
    // This refers into fileDialogs, which the second click makes longer, so it must not be read
    // after that click.
    const auto &seen = m_dialogs.fileDialogs[0];
    QCOMPARE(seen.title, u"Select your default reading directory "_s);
    QCOMPARE(seen.fileMode, QFileDialog::Directory);
    QCOMPARE(seen.parent, w.get());
    QCOMPARE(seen.directory, QDir(m_dir->path(u"config/Velkaro"_s)).absolutePath());
    // The window adds a slash to the chosen folder, so a file name can be appended directly.
    QCOMPARE(control<QLineEdit>(*w, "edLeesDir")->text(), chosen + u'/');

    // Cancelling keeps the edit's text.
    QTest::mouseClick(control<QAbstractButton>(*w, "btOpenLeesDir"), Qt::LeftButton);
    QCOMPARE(m_dialogs.fileDialogs.size(), 2);
    QCOMPARE(control<QLineEdit>(*w, "edLeesDir")->text(), chosen + u'/');
    QVERIFY(m_dialogs.messageBoxes.isEmpty());
}

// The press takes the focus from the edit, which runs one search; the release completes the click,
// which runs the other. Sending the two halves separately makes each search visible.
void TestWindow::searchRunsTwiceOnSearch()
{
    auto w = shownWindow();
    prepareSearch(*w, u"utrecht"_s);
    auto *button = control<QPushButton>(*w, "btZoek");

    QTest::mousePress(button, Qt::LeftButton);
    // The lower-case word finds "Utrecht" at index 2 of the sorted list, so the search ignores
    // case.
    QCOMPARE(labelText(*w, "laIndex"), u"Index of utrecht: 2"_s);
    // Changed between press and release: the click's own search sees it.
    control<QLineEdit>(*w, "edZoek")->setText(u"amsterdam"_s);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(labelText(*w, "laIndex"), u"Index of amsterdam: 0"_s);
    // The hit is both the current row and the selected one; the two are separate states in a Qt
    // view and are checked separately.
    QCOMPARE(control<QListView>(*w, "lbHLW")->currentIndex().row(), 0);
    QVERIFY(control<QListView>(*w, "lbHLW")->selectionModel()->isRowSelected(0));
}

void TestWindow::searchRunsBeforeTheAdd()
{
    auto w = shownWindow();
    prepareSearch(*w, u"Zwolle"_s);
    auto *button = control<QPushButton>(*w, "btAddWoord");
    auto *list = control<QListView>(*w, "lbHLW");

    QTest::mousePress(button, Qt::LeftButton);
    // An index of -1 means that the word is not in the list.
    QCOMPARE(labelText(*w, "laIndex"), u"Index of Zwolle: -1"_s);
    // So far only the press has happened: the search has run, but the word is not added until the
    // release.
    QCOMPARE(list->model()->rowCount(), 3);
    QTest::mouseRelease(button, Qt::LeftButton);

    QCOMPARE(list->model()->rowCount(), 4);
    // Zwolle sorts after Utrecht, so it takes index 3 of the four.
    QCOMPARE(list->model()->index(3, 0).data().toString(), u"Zwolle"_s);
    // The label still shows the result from before the add, since adding does not search again.
    QCOMPARE(labelText(*w, "laIndex"), u"Index of Zwolle: -1"_s);
    QCOMPARE(labelText(*w, "laNumHLW"), u"4 Hoofdletterwoorden"_s);
    // The search found nothing and the add does not select the new row, so no row is marked.
    QVERIFY(!list->selectionModel()->hasSelection());
}

void TestWindow::searchRunsBeforeTheSave()
{
    auto w = shownWindow();
    prepareSearch(*w, u"nederland"_s);
    auto *button = control<QPushButton>(*w, "btSaveWoorden");

    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(labelText(*w, "laIndex"), u"Index of nederland: 1"_s);
    // After the press the file still holds the bytes the test wrote, unsorted and with plain line
    // feeds.
    QCOMPARE(contentOf(path(u"words.txt"_s)), capitalWords);
    QTest::mouseRelease(button, Qt::LeftButton);

    // Saving writes the sorted list with a byte order mark and CR LF. The literal is split after
    // \xBF because a hex escape takes in all hex digits that follow, and the A of Amsterdam is
    // one.
    QCOMPARE(contentOf(path(u"words.txt"_s)), QByteArray("\xEF\xBB\xBF"
                                                         "Amsterdam\r\nNederland\r\nUtrecht\r\n"));
    QCOMPARE(labelText(*w, "laFooter3"), u"3 Capital words were written"_s);
}

void TestWindow::tabHeaderClickSearchesOnce()
{
    auto w = shownWindow();
    prepareSearch(*w, u"UTRECHT"_s);
    auto *tabs = control<QTabWidget>(*w, "tcData");
    QTabBar *bar = tabs->tabBar();
    // Taken from the bar's own geometry, so the click finds the header whatever the font or style
    // makes of its width.
    const QPoint settingsHeader = bar->tabRect(0).center();

    QTest::mousePress(bar, Qt::LeftButton, {}, settingsHeader);
    // The press on the header alone takes the focus from the edit and runs the search. The label
    // repeats the word as typed, while the match ignores its case.
    QCOMPARE(labelText(*w, "laIndex"), u"Index of UTRECHT: 2"_s);
    control<QLineEdit>(*w, "edZoek")->setText(u"amsterdam"_s);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, settingsHeader);

    // A second search would have shown amsterdam, which the edit holds since the line above. The
    // release changes nothing here.
    QCOMPARE(labelText(*w, "laIndex"), u"Index of UTRECHT: 2"_s);
    QCOMPARE(tabs->currentWidget()->objectName(), u"tiSettings"_s);
    tabs->setCurrentWidget(control<QWidget>(*w, "tiBewerken"));
    // The page is brought back to show that the one search also selected Utrecht, row 2.
    QVERIFY(control<QListView>(*w, "lbHLW")->selectionModel()->isRowSelected(2));
}

void TestWindow::enterAndSpeedButtonsDoNotSearch()
{
    auto w = shownWindow();
    prepareSearch(*w, u"utrecht"_s);
    auto *edZoek = control<QLineEdit>(*w, "edZoek");

    // Return and the keypad's Enter are different keys in Qt, so both are tried.
    QTest::keyClick(edZoek, Qt::Key_Return);
    QTest::keyClick(edZoek, Qt::Key_Enter);
    QCOMPARE(labelText(*w, "laIndex"), u"Index Search word"_s);

    // The speed buttons leave the focus in the edit: no search.
    m_dialogs.answers = {std::nullopt};
    // The cancelled dialog leaves the word list as it was, so a changed label could only come from
    // a search.
    QTest::mouseClick(control<QAbstractButton>(*w, "btWoordfile"), Qt::LeftButton);
    QVERIFY(edZoek->hasFocus());
    QCOMPARE(labelText(*w, "laIndex"), u"Index Search word"_s);
}

void TestWindow::searchFollowsAnActionThatHidesTheEdit()
{
    auto w = shownWindow();
    prepareSearch(*w, u"utrecht"_s);
    writeFile(path(u"a.ctm"_s), transcript);
    m_dialogs.answers = {path(u"a.ctm"_s)};
    clickMenuItem(*w, "miOpen");
    QVERIFY(control<QLineEdit>(*w, "edZoek")->hasFocus());
    // A click on the menu bar leaves the focus in the edit, so opening a file does not search.
    QCOMPARE(labelText(*w, "laIndex"), u"Index Search word"_s);

    // "Process" brings "Meta data" to the front, which takes the focus from
    // the edit; the search runs after "Process" has ended, not inside it.
    clickMenuItem(*w, "miProcess");
    QCOMPARE(control<QTabWidget>(*w, "tcData")->currentWidget()->objectName(), u"tiGetallen"_s);
    QVERIFY(control<QAction>(*w, "miSave")->isEnabled());
    // Checked right after the click, before the event loop runs again: the search is still
    // pending.
    QCOMPARE(labelText(*w, "laIndex"), u"Index Search word"_s);
    // Waiting lets queued events run, and with them the postponed search.
    QTRY_COMPARE(labelText(*w, "laIndex"), u"Index of utrecht: 2"_s);
}

void TestWindow::sizesHoldWhenEnlarged()
{
    auto w = shownWindow();
    auto *tabs = control<QTabWidget>(*w, "tcData");
    // The tabs get what the other bars leave of the height: 596 - 48 - 24 - 5 - 92 = 427.
    QCOMPARE(tabs->size(), QSize(1412, 427));

    w->resize(1800, 900);
    // Layouts are recalculated through posted events. Sending these at once makes the sizes of a
    // page that has just come to the front valid for the checks that follow.
    auto sizesAt = [&](QWidget *page) {
        tabs->setCurrentWidget(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    // The extra height goes to the tabs alone: 900 - 169 = 731, while the bars keep their heights.
    // The wait is needed because a resize may take effect later.
    QTRY_COMPARE(tabs->size(), QSize(1800, 900 - 48 - 24 - 5 - 92));
    QCOMPARE(control<QWidget>(*w, "ToolBar1")->height(), 48);
    QCOMPARE(control<QWidget>(*w, "ToolBar1")->width(), 1800);
    QCOMPARE(control<QWidget>(*w, "mbCorrector")->height(), 24);
    QCOMPARE(control<QWidget>(*w, "Footer")->height(), 92);
    QCOMPARE(control<QWidget>(*w, "Footer")->width(), 1800);

    sizesAt(control<QWidget>(*w, "tiSettings"));
    auto *settings = control<QWidget>(*w, "gbSettings");
    QCOMPARE(settings->height(), 273);
    // Margins count from the group's outer edge, as docked controls do.
    auto at = [](QWidget *child, QWidget *group) { return child->mapTo(group, QPoint(0, 0)); };
    QCOMPARE(at(control<QWidget>(*w, "Label16"), settings), QPoint(20, 20));
    QCOMPARE(at(control<QWidget>(*w, "edTitel"), settings), QPoint(20, 37));
    // A margin of 20 on both sides, so the edit grows with the group.
    QCOMPARE(control<QWidget>(*w, "edTitel")->width(), settings->width() - 40);
    QCOMPARE(at(control<QWidget>(*w, "Panel7"), settings).y(), 224);
    QCOMPARE(control<QWidget>(*w, "btSlaInstellingenOp")->size(), QSize(181, 25));
    // Its left margin of 20 counts from the group's edge, as the edits' do.
    QCOMPARE(at(control<QWidget>(*w, "btSlaInstellingenOp"), settings).x(), 20);

    sizesAt(control<QWidget>(*w, "tiBewerken"));
    auto *left = control<QWidget>(*w, "gbBewerken");
    auto *right = control<QWidget>(*w, "gbHoofdletterwoorden");
    QCOMPARE(left->width(), 201);
    // The group's 201 less a margin of 10 on each side.
    QCOMPARE(control<QWidget>(*w, "edZoek")->width(), 181);
    QCOMPARE(at(control<QWidget>(*w, "Label3"), left), QPoint(10, 25));
    QCOMPARE(at(control<QWidget>(*w, "lbHLW"), right), QPoint(15, 20));
    // The left group keeps its 201 pixels, and the right one takes all the remaining width.
    QCOMPARE(right->width(), left->parentWidget()->width() - 201);
    QCOMPARE(right->height(), left->parentWidget()->height());
    auto *list = control<QWidget>(*w, "lbHLW");
    auto *count = control<QWidget>(*w, "laNumHLW");
    // 427 was the height of all the tabs at the designed size, so a taller list shows that it has
    // really grown.
    QVERIFY(list->height() > 427);
    QVERIFY(count->geometry().top() > list->geometry().bottom());

    sizesAt(control<QWidget>(*w, "tiGetallen"));
    QCOMPARE(control<QWidget>(*w, "sgResultaat")->size(), control<QWidget>(*w, "tiGetallen")->size());
}

void TestWindow::exitClosesTheWindow()
{
    auto w = shownWindow();
    // No question is queued, so a question about unsaved words would fail the test; nothing has
    // been loaded or added here.
    clickMenuItem(*w, "miExit");
    QVERIFY(!w->isVisible());
}

// Compares pictures of single menu items, since the highlight exists only as paint. The plain
// pictures have to be taken before the menu bar gets the keyboard.
void TestWindow::keyboardItemOfTheMenuBarIsHighlighted()
{
    auto w = shownWindow();
    auto *bar = control<QMenuBar>(*w, "mbCorrector");
    // Grabs just the rectangle of one item, so a change in a neighbour does not disturb the
    // comparison.
    auto look = [&](const char *name) {
        return bar->grab(bar->actionGeometry(control<QAction>(*w, name))).toImage();
    };
    const QImage exitPlain = look("miExit");
    const QImage openPlain = look("miOpen");

    // Alt alone gives the menu bar the keyboard, on its first item.
    QTest::keyClick(w->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    // From here on the keys are sent to the native window and not to a widget, so Qt itself passes
    // them to the menu bar.
    QTRY_VERIFY(bar->hasFocus());
    QVERIFY2(look("miExit") != exitPlain, "the keyboard's item looks like any other");
    QCOMPARE(look("miOpen"), openPlain);

    // The arrow moves the highlight with the keyboard.
    QTest::keyClick(w->windowHandle(), Qt::Key_Right);
    // Both items are compared after the move: the new one must be lit and the old one must look
    // exactly as it did at first.
    QVERIFY(look("miOpen") != openPlain);
    QCOMPARE(look("miExit"), exitPlain);

    // Enter runs the highlighted item: "Open", here cancelled.
    m_dialogs.answers = {std::nullopt};
    QTest::keyClick(w->windowHandle(), Qt::Key_Return);
    // One file dialog shows that Open ran and Exit did not; the window is also still visible.
    QCOMPARE(m_dialogs.fileDialogs.size(), 1);
    QVERIFY(w->isVisible());

    // The texts stay the four fixed words; no item gained a shortcut.
    for (const char *name : {"miExit", "miOpen", "miProcess", "miSave"})
        QVERIFY(!control<QAction>(*w, name)->text().contains(u'&'));
}

// Settings buttons refuse focus by click, so this checks that the keyboard can still reach and
// press them, and that the mouse still leaves the focus alone.
void TestWindow::tabReachesTheSettingsButtons()
{
    auto w = shownWindow();
    control<QTabWidget>(*w, "tcData")->setCurrentWidget(control<QWidget>(*w, "tiSettings"));
    control<QLineEdit>(*w, "edTitel")->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control<QLineEdit>(*w, "edTitel")->hasFocus());

    QStringList reached;
    for (int i = 0; i < 6; ++i) {
        // The key goes to whichever control has the focus at that moment, so the loop walks the
        // chain one step at a time.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    // In the tab order each picker button comes before the edit it fills.
    QCOMPARE(reached, (QStringList{u"edDescription"_s, u"btOpenLeesDir"_s, u"edLeesDir"_s, u"btWoordfile"_s,
                                   u"edWoordfile"_s, u"btSlaInstellingenOp"_s}));

    // Space presses the button that has the focus.
    auto *picker = control<QAbstractButton>(*w, "btWoordfile");
    picker->setFocus(Qt::TabFocusReason);
    m_dialogs.answers = {std::nullopt};
    QTest::keyClick(picker, Qt::Key_Space);
    // Just one dialog so far: passing over the buttons with Tab pressed none of them.
    QCOMPARE(m_dialogs.fileDialogs.size(), 1);
    // The text filter tells that this was the word file's dialog and not another one.
    QCOMPARE(m_dialogs.fileDialogs[0].selectedNameFilter, u"Text-files (*.txt)"_s);

    // A mouse press still leaves the focus where it was.
    auto *edTitel = control<QLineEdit>(*w, "edTitel");
    edTitel->setFocus(Qt::MouseFocusReason);
    m_dialogs.answers = {std::nullopt};
    QTest::mouseClick(control<QAbstractButton>(*w, "btOpenLeesDir"), Qt::LeftButton);
    QCOMPARE(m_dialogs.fileDialogs.size(), 2);
    QVERIFY(edTitel->hasFocus());
}

// The start-up stops at the word file, after the settings were read. The page must show those
// settings all the same, because saving writes what the edits contain.
void TestWindow::wordFileFailureStillShowsTheSettings()
{
    // A word file that is not UTF-8 stops the start-up at its step.
    writeFile(path(u"latin1.txt"_s), "Utr\xE9" "cht\r\n");
    // The word file is a bare name here, so it is found in the current folder, where latin1.txt
    // was just written.
    const QString settingsFile = m_dir->write(
        u"config/Velkaro/velkarosetting.xml"_s,
        "<?xml version=\"1.0\"?><invoer><waarden><titel>Mijn titel</titel><auteur>Tessmar</auteur>"
        "<beschrijving>Mijn beschrijving</beschrijving><leesdir>/data/ctm/</leesdir>"
        "<woordfile>latin1.txt</woordfile></waarden></invoer>");
    auto w = shownWindow();
    QCOMPARE(m_dialogs.messageBoxes.size(), 1);
    QCOMPARE(m_dialogs.messageBoxes[0].text,
             u"No mapping for the Unicode character exists in the target multi-byte code page."_s);

    // The values that were loaded are on the page.
    QCOMPARE(control<QLineEdit>(*w, "edTitel")->text(), u"Mijn titel"_s);
    QCOMPARE(control<QLineEdit>(*w, "edDescription")->text(), u"Mijn beschrijving"_s);
    QCOMPARE(control<QLineEdit>(*w, "edLeesDir")->text(), u"/data/ctm/"_s);
    QCOMPARE(control<QLineEdit>(*w, "edWoordfile")->text(), u"latin1.txt"_s);

    // So one "Save these settings" keeps them instead of storing empty ones.
    control<QTabWidget>(*w, "tcData")->setCurrentWidget(control<QWidget>(*w, "tiSettings"));
    // Saves without touching an edit, so what reaches the file is what the failed start-up left on
    // the page.
    QTest::mouseClick(control<QAbstractButton>(*w, "btSlaInstellingenOp"), Qt::LeftButton);
    const QByteArray saved = contentOf(settingsFile);
    // The elements are searched one by one, so the test does not depend on their order or on the
    // layout of the XML.
    for (const char *value : {"<titel>Mijn titel</titel>", "<beschrijving>Mijn beschrijving</beschrijving>",
                              "<leesdir>/data/ctm/</leesdir>", "<woordfile>latin1.txt</woordfile>"})
        QVERIFY2(saved.contains(value), saved.constData());
}

// Process fills the memo with many lines at once; the view and the caret must end up at the top
// and not at the last line.
void TestWindow::memosShowTheirBeginningAfterProcess()
{
    writeFile(path(u"words.txt"_s), capitalWords);
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "journaal 1 " + QByteArray::number(i) + " 0.30 " + (i % 2 ? "utrecht" : "amsterdam") + " 0.99\n";
    writeFile(path(u"long.ctm"_s), lines);
    auto w = shownWindow();
    // Two answers for two dialogs: the word file button takes the first and Open the second.
    m_dialogs.answers = {path(u"words.txt"_s), path(u"long.ctm"_s)};
    QTest::mouseClick(control<QAbstractButton>(*w, "btWoordfile"), Qt::LeftButton);
    clickMenuItem(*w, "miOpen");
    clickMenuItem(*w, "miProcess");

    control<QTabWidget>(*w, "tcData")->setCurrentWidget(control<QWidget>(*w, "TabItem3"));
    auto *memo = control<LineMemo>(*w, "meVervangen");
    // All 300 words are either utrecht or amsterdam, so each of them is one replacement and one
    // line.
    QCOMPARE(memo->lineCount(), 300);
    // Waits until the text is laid out and can scroll; before that, a position of 0 would prove
    // nothing.
    QTRY_VERIFY(memo->verticalScrollBar()->maximum() > 0);
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
    QCOMPARE(memo->cursorPosition(), 0);
}

// The replacements memo after processing `transcript`: "Utrecht",
// "Amsterdam", "Utrecht", on its page and with the focus.
static LineMemo *processedMemo(TformVelkaro &w)
{
    // Expects Process to have run. The caller still waits for hasFocus(), as the focus may arrive
    // a little later.
    auto *tabs = w.findChild<QTabWidget *>(u"tcData"_s);
    // Focus can only go to a visible control, so the page comes first.
    tabs->setCurrentWidget(w.findChild<QWidget *>(u"TabItem3"_s));
    auto *memo = w.findChild<LineMemo *>(u"meVervangen"_s);
    memo->setFocus();
    return memo;
}

// The centre of a line of the memo, `x` from the viewport's left edge.
static QPoint pointOnLine(const LineMemo *memo, int line, int x)
{
    const qreal height = QFontMetricsF(memo->font()).lineSpacing();
    return QPoint(x, int(4 + (line + 0.5) * height));
}

// Each row is a gesture and the text that Ctrl+C must then put on the clipboard. The gestures
// start with the caret at the very beginning of the memo, where Process leaves it.
void TestWindow::memoSelectsAndCopies_data()
{
    QTest::addColumn<MemoGesture>("gesture");
    QTest::addColumn<QString>("copied");

    // Turns a list of key presses into a gesture. The list is captured by value because the
    // gesture runs later, when the argument no longer exists.
    auto keys = [](QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
        return MemoGesture([presses](LineMemo *memo) {
            for (const auto &[key, modifiers] : presses)
                QTest::keyClick(memo, key, modifiers);
        });
    };
    QTest::addRow("Ctrl+A, every line") << keys({{Qt::Key_A, Qt::ControlModifier}})
                                        << u"Utrecht\nAmsterdam\nUtrecht"_s;
    QTest::addRow("Shift+Down, the first line and its break") << keys({{Qt::Key_Down, Qt::ShiftModifier}})
                                                              << u"Utrecht\n"_s;
    // Down moves to the start of Amsterdam, and Shift+End stops before the line break, so the
    // break is not copied.
    QTest::addRow("Shift+End on the second line")
        << keys({{Qt::Key_Down, {}}, {Qt::Key_End, Qt::ShiftModifier}}) << u"Amsterdam"_s;
    // Two steps to the right put the caret behind "Ut", so the copy starts with "recht".
    QTest::addRow("Ctrl+Shift+End from inside the first line")
        << keys({{Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}})
        << u"recht\nAmsterdam\nUtrecht"_s;
    QTest::addRow("Shift+Left back over a line break")
        << keys({{Qt::Key_Down, {}}, {Qt::Key_Home, {}}, {Qt::Key_Left, Qt::ShiftModifier}}) << u"\n"_s;
    // At x = 400 the pointer is right of these short words, so the caret goes to the end of the
    // line. The selection therefore begins with the first line's break and leaves out the word
    // Utrecht before it.
    QTest::addRow("a drag from past the end of the first line to past the end of the third")
        << MemoGesture([](LineMemo *memo) {
               QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, pointOnLine(memo, 0, 400));
               QTest::mouseMove(memo->viewport(), pointOnLine(memo, 1, 400));
               QTest::mouseMove(memo->viewport(), pointOnLine(memo, 2, 400));
               QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, pointOnLine(memo, 2, 400));
           })
        << u"\nAmsterdam\nUtrecht"_s;
    // Down leaves the caret at the start of the second line; the click then extends the selection
    // to the end of the third.
    QTest::addRow("a shift-click extends from the caret")
        << MemoGesture([](LineMemo *memo) {
               QTest::keyClick(memo, Qt::Key_Down);
               QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOnLine(memo, 2, 400));
           })
        << u"Amsterdam\nUtrecht"_s;
    QTest::addRow("a double-click, the word")
        << MemoGesture([](LineMemo *memo) { QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {},
                                                                pointOnLine(memo, 1, 12)); })
        << u"Amsterdam"_s;
    // A triple-click reaches the memo as a double-click followed at once by another press at the
    // same place, and that is how it is sent here.
    QTest::addRow("a triple-click, the line and its break")
        << MemoGesture([](LineMemo *memo) {
               QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, pointOnLine(memo, 1, 12));
               QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, pointOnLine(memo, 1, 12));
           })
        << u"Amsterdam\n"_s;
}

void TestWindow::memoSelectsAndCopies()
{
    QFETCH(MemoGesture, gesture);
    QFETCH(QString, copied);

    writeFile(path(u"words.txt"_s), capitalWords);
    writeFile(path(u"journaal.ctm"_s), transcript);
    auto w = shownWindow();
    // Queued in the order of the steps below: the button reads the word file, then Open reads the
    // transcript.
    m_dialogs.answers = {path(u"words.txt"_s), path(u"journaal.ctm"_s)};
    QTest::mouseClick(control<QAbstractButton>(*w, "btWoordfile"), Qt::LeftButton);
    clickMenuItem(*w, "miOpen");
    clickMenuItem(*w, "miProcess");
    LineMemo *memo = processedMemo(*w);
    // Keys sent before the memo has the focus might not act as they do for a user, so the gesture
    // waits for it.
    QTRY_VERIFY(memo->hasFocus());
    // A known text on the clipboard: if Ctrl+C did nothing, the comparison would see "before" and
    // not a matching text from an earlier row.
    QGuiApplication::clipboard()->setText(u"before"_s);

    gesture(memo);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // Selecting and copying change nothing in the memo.
    QCOMPARE(memo->text(), u"Utrecht\nAmsterdam\nUtrecht"_s);
    // Selecting and copying must not switch the memo over to editing, which typing does.
    QVERIFY(!memo->isEditing());
}

void TestWindow::memoTakesWhatTheUserTypes()
{
    writeFile(path(u"words.txt"_s), capitalWords);
    writeFile(path(u"journaal.ctm"_s), transcript);
    auto w = shownWindow();
    m_dialogs.answers = {path(u"words.txt"_s), path(u"journaal.ctm"_s)};
    QTest::mouseClick(control<QAbstractButton>(*w, "btWoordfile"), Qt::LeftButton);
    clickMenuItem(*w, "miOpen");
    clickMenuItem(*w, "miProcess");
    LineMemo *memo = processedMemo(*w);
    QTRY_VERIFY(memo->hasFocus());

    // Typing goes in at the caret and replaces the selection.
    QTest::keyClick(memo, Qt::Key_Down);
    // Selects the whole of Amsterdam without its line break, so typing replaces the word and keeps
    // the three lines.
    QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(memo, u"Leiden"_s);
    QVERIFY(memo->isEditing());
    QCOMPARE(memo->text(), u"Utrecht\nLeiden\nUtrecht"_s);
    // The caret stands behind the last typed letter: 7 for Utrecht, 1 for the break and 6 for
    // Leiden make 14.
    QCOMPARE(memo->cursorPosition(), qsizetype(u"Utrecht\nLeiden"_s.size()));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, u"Delft"_s);
    QCOMPARE(memo->text(), u"Utrecht\nLeiden\nDelft\nUtrecht"_s);
    // Return split the line behind Leiden, and Delft fills the new one.
    QCOMPARE(memo->lineCount(), 4);
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    // Selecting all and copying takes the edited text, not the lines Process wrote.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Utrecht\nLeiden\nDelft\nUtrecht"_s);
    // Undo takes back what was typed, never the lines the pass wrote.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    // Leiden, Return and Delft are twelve key presses, so twenty undos go past the first of them
    // even if each key is its own step. The surplus must have no effect.
    QCOMPARE(memo->text(), u"Utrecht\nAmsterdam\nUtrecht"_s);

    // The next pass writes its own lines over what was typed.
    clickMenuItem(*w, "miProcess");
    QCOMPARE(memo->text(), u"Utrecht\nAmsterdam\nUtrecht"_s);
    // A new pass also ends the editing state, so the memo is again as it was before the typing.
    QVERIFY(!memo->isEditing());
}

// The window is shown here, unlike in startedState(), so its size may have been adapted to the
// screen.
void TestWindow::firstSizeFitsTheScreen()
{
    TformVelkaro w(&m_dialogs);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    // The frame geometry is compared because title bar and borders must fit on the screen too.
    QVERIFY2(area.contains(w.frameGeometry()),
             qPrintable(u"window at %1,%2 of %3 x %4 on a screen area of %5 x %6"_s.arg(w.x())
                            .arg(w.y()).arg(w.width()).arg(w.height()).arg(area.width()).arg(area.height())));
    // Where the designed size fits, it is the size, at the designed place.
    if (area.width() >= 150 + 1412 + 16 && area.height() >= 50 + 596 + 48) {
        // Reached only on an area of at least 1578 x 694 pixels (150 + 1412 + 16 by 50 + 596 +
        // 48). On a smaller one just the containment above is checked.
        QCOMPARE(w.size(), QSize(1412, 596));
        QCOMPARE(w.pos(), QPoint(150, 50));
    }
}

void TestWindow::smallestWindowKeepsEveryPageUsable()
{
    auto w = shownWindow();
    // Far below what the contents need, so the window ends up at its own minimum.
    w->resize(100, 100);
    // Waits until the minimum has been enforced; measuring earlier would look at a size the window
    // does not keep.
    QTRY_VERIFY(w->width() > 100);
    auto *tabs = control<QTabWidget>(*w, "tcData");
    // Every control of every page lies whole inside its page.
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // Brings the layout of the page just shown up to date before its controls are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *shown = tabs->currentWidget();
        const QList<QWidget *> controls = shown->findChildren<QWidget *>();
        for (QWidget *c : controls) {
            // Leaves out hidden controls, nameless ones and Qt's internal helpers with names in
            // qt_, which may well reach beyond the page.
            if (!c->isVisibleTo(shown) || c->objectName().isEmpty() || c->objectName().startsWith(u"qt_"_s))
                continue;
            // Controls can sit several levels deep, so their position is converted to the page's
            // coordinates first.
            const QRect inPage(c->mapTo(shown, QPoint(0, 0)), c->size());
            QVERIFY2(shown->rect().contains(inPage),
                     qPrintable(c->objectName() + u" is cut off on the page "_s + tabs->tabText(page)));
        }
    }
    // The edits keep room to show what they hold.
    for (const char *name : {"edTitel", "edDescription", "edLeesDir", "edWoordfile", "edZoek"})
        QVERIFY2(control<QWidget>(*w, name)->width() >= 150, name);
}

void TestWindow::transcriptsNamedAtStartOpenAsIfChosen()
{
    writeFile(path(u"a.ctm"_s), transcript);
    writeFile(path(u"b.ctm"_s), transcript);
    auto w = shownWindow();
    // A file that cannot be read is reported over the window.
    w->openTranscripts({u"missing.ctm"_s});
    // The bare name was completed with the current folder, so the message shows the full path.
    QCOMPARE(m_dialogs.messageBoxes.size(), 1);
    QVERIFY2(m_dialogs.messageBoxes[0].text.startsWith(u"Cannot open file \""_s + path(u"missing.ctm"_s)),
             qPrintable(m_dialogs.messageBoxes[0].text));

    // Of several (a desktop's multi-selection), the first opens and the
    // footer names the others; rows 0 and 1 count the first alone. A
    // relative name is taken in the working folder, as a shell gives it.
    w->openTranscripts({u"a.ctm"_s, u"b.ctm"_s, path(u"missing.ctm"_s)});
    // The count has not risen although missing.ctm is in the list again: files after the first are
    // only named and not read.
    QCOMPARE(m_dialogs.messageBoxes.size(), 1);
    QCOMPARE(gridRow(*w, 0), u"5|Number of CTM-words (total)"_s);
    QCOMPARE(gridRow(*w, 1), u"4|Number of CTM-words (unique"_s);
    QCOMPARE(labelText(*w, "laFooter1"), u"a.ctm"_s);
    // The footer shortens the names to the file alone, also for the entry that was given with its
    // full path.
    QCOMPARE(labelText(*w, "laFooter2"), u"Not opened: b.ctm, missing.ctm (one transcript a window)"_s);
    // The relative name is stored as a full path, so it stays valid whatever the current folder
    // becomes.
    QCOMPARE(w->logic().state().fnCTM, path(u"a.ctm"_s));

    // As if chosen with "Open": the next Open shows it in its name box.
    m_dialogs.answers = {std::nullopt};
    clickMenuItem(*w, "miOpen");
    QCOMPARE(m_dialogs.fileDialogs.size(), 1);
    QCOMPARE(m_dialogs.fileDialogs[0].nameBox, path(u"a.ctm"_s));
}

// Goes through the whole learning cycle: learn from a corrected transcript, keep one doubtful
// entry against the proposal, process, and take back a single replacement in the review. Results
// are checked in the word list, the labels, the processed transcript and the grid.
void TestWindow::learnAndReviewRiskyReplacements()
{
    writeFile(path(u"words.txt"_s), "Will\nUtrecht\n");
    writeFile(path(u"journaal.ctm"_s), "f 1 0.1 0.2 we 1\nf 1 0.3 0.2 will 1\nf 1 0.5 0.2 meet 1\n"
                                       "f 1 0.7 0.2 utrecht 1\nf 1 0.9 0.2 will 1\n");
    const QString corrected = QFINDTESTDATA("testdata/names/corrected.txt");
    // QFINDTESTDATA returns an empty string when it does not find the file; stopping here gives a
    // clearer failure than an empty learning dialog.
    QVERIFY(!corrected.isEmpty());
    auto w = shownWindow();
    control<QTabWidget>(*w, "tcData")->setCurrentWidget(control<QWidget>(*w, "tiBewerken"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // Both in the left group below laIndex, as wide as the buttons above,
    // and tall enough for their whole text.
    auto *group = control<QGroupBox>(*w, "gbBewerken");
    auto *learnButton = control<QPushButton>(*w, "btLearn");
    auto *reviewButton = control<QPushButton>(*w, "btReviewRisky");
    QCOMPARE(learnButton->text(), u"Learn from corrected transcripts\u2026"_s);
    QCOMPARE(reviewButton->text(), u"Review risky replacements\u2026"_s);
    // The lower edge of the control above. It starts at laIndex and moves down with each button,
    // so the loop also proves that the two do not overlap.
    int below = control<QWidget>(*w, "laIndex")->geometry().bottom();
    for (QPushButton *b : {learnButton, reviewButton}) {
        QCOMPARE(b->parentWidget(), group);
        QCOMPARE(b->geometry().left(), 10);
        QCOMPARE(b->width(), 181);
        QVERIFY(b->geometry().top() > below);
        below = b->geometry().bottom();
        // The button's own height for its width is the measure, so its text may wrap over more
        // than one line and must still fit.
        QVERIFY(b->height() >= b->heightForWidth(b->width()));
        if (b->fontMetrics().horizontalAdvance(b->text()) > b->width())
            QVERIFY2(b->height() > 22, "a text too wide for one line needs a second one");
        QVERIFY(b->focusPolicy() & Qt::ClickFocus);
    }
    QVERIFY(learnButton->isEnabled());
    // There is nothing to review before a Process has replaced a risky entry.
    QVERIFY(!reviewButton->isEnabled());

    m_dialogs.answers = {path(u"words.txt"_s)};
    QTest::mouseClick(control<QAbstractButton>(*w, "btWoordfile"), Qt::LeftButton);

    // Learning: every change ticked; the user keeps Will by unticking its
    // removal.
    QStringList rows;
    bool wordListOff = false;
    // One selection holding a single file. The outer braces are the queue and the inner list is
    // the user's choice.
    m_dialogs.fileListAnswers = {QStringList{corrected}};
    // Notes each row as text, with "ticked" added when its box is on, then unticks the first row
    // and accepts. The comparisons follow after the dialog, outside the script.
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        const QAbstractItemModel *model = dialog.findChild<QTableView *>(u"changes"_s)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            // The four columns are the kind of change, the entry and its two counts.
            for (int column = 0; column < 4; ++column)
                cells << model->index(row, column).data().toString();
            if (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                cells << u"ticked"_s;
            rows << cells.join(u' ');
        }
        wordListOff = !dialog.findChild<QCheckBox *>(u"useWordList"_s)->isChecked();
        // Sets the box through the model, as the view does on a click. Row 0 is the removal of
        // Will, so the entry stays in the list. The cast only undoes the const of the variable
        // above; the view hands out a modifiable model.
        const_cast<QAbstractItemModel *>(model)->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        return true;
    }};
    QTest::mouseClick(learnButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.fileDialogs.last().fileMode, QFileDialog::ExistingFiles);
    QCOMPARE(m_dialogs.fileDialogs.last().parent, w.get());
    // Will is found 2 times with a capital and 3 times without, so its removal is proposed. The
    // additions have more capitals than lower-case finds, such as Cisco with 3 to 0.
    QCOMPARE(rows, (QStringList{u"Remove Will 2 3 ticked"_s, u"Add Cisco 3 0 ticked"_s, u"Add Bank 2 1 ticked"_s,
                                u"Add America 2 1 ticked"_s, u"Add New 2 0 ticked"_s, u"Add York 2 0 ticked"_s,
                                u"Add New York 2 0 ticked"_s, u"Add Bank of America 2 1 ticked"_s}));
    QVERIFY(wordListOff);
    auto *list = control<QListView>(*w, "lbHLW")->model();
    // The two entries that were there, Will and Utrecht, plus the seven additions.
    QCOMPARE(list->rowCount(), 9);
    QCOMPARE(labelText(*w, "laNumHLW"), u"9 Hoofdletterwoorden"_s);

    // Process: Will, which the corrected transcripts show mostly in lower
    // case, is risky.
    m_dialogs.answers = {path(u"journaal.ctm"_s)};
    clickMenuItem(*w, "miOpen");
    clickMenuItem(*w, "miProcess");
    QVERIFY(reviewButton->isEnabled());
    // Three words are replaced, but only Will counts as risky, so one entry is announced.
    QCOMPARE(labelText(*w, "laFooter2"), u"1 risky entry replaced; review it on Elaborate Woordenfile"_s);
    QCOMPARE(gridRow(*w, 4), u"3|Total amount of words that was replaced"_s);

    // The review: unticking the entry greys its occurrences; the user
    // ticks it again and unticks its second occurrence.
    QStringList seen;
    // Tries the tick of an entry in both directions and then unticks one occurrence. What counts
    // is the state in which the script leaves the tree when it returns true.
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        auto *tree = dialog.findChild<QTreeWidget *>(u"riskyReplacements"_s);
        QTreeWidgetItem *entry = tree->topLevelItem(0);
        seen << QString::number(tree->topLevelItemCount()) << entry->text(0) << entry->text(1);
        for (int k = 0; k < entry->childCount(); ++k)
            seen << entry->child(k)->text(0) + u" | "_s + entry->child(k)->text(2) + u" | "_s + entry->child(k)->text(3);
        entry->setCheckState(0, Qt::Unchecked);
        // The state is read while the entry is unticked; ticking it again on the next line changes
        // it back.
        seen << (entry->child(1)->isDisabled() ? u"greyed"_s : u"not greyed"_s);
        entry->setCheckState(0, Qt::Checked);
        entry->child(1)->setCheckState(0, Qt::Unchecked);
        return true;
    }};
    QTest::mouseClick(reviewButton, Qt::LeftButton);
    // The context shows the neighbouring words as Process left them, hence Utrecht with a capital.
    // The occurrence itself stands in brackets with its old and new form.
    QCOMPARE(seen, (QStringList{u"1"_s, u"Will"_s, u"2"_s, u"line 2 | 0.3 | we [will \u2192 Will] meet Utrecht Will"_s,
                                u"line 5 | 0.9 | Will meet Utrecht [will \u2192 Will]"_s, u"greyed"_s}));
    QCOMPARE(w->logic().session().deCTM().lines().at(4), u"f 1 0.9 0.2 will 1"_s);
    QCOMPARE(w->logic().session().deCTM().lines().at(1), u"f 1 0.3 0.2 Will 1"_s);
    QCOMPARE(control<LineMemo>(*w, "meVervangen")->text(), u"Will\nUtrecht"_s);
    QCOMPARE(gridRow(*w, 4), u"2|Total amount of words that was replaced"_s);
    QCOMPARE(m_dialogs.messageBoxes.size(), 0);
}

// An entry with many occurrences gets its child items only when it is opened. This checks the
// count shown before that, the filling, and that unticking a child loaded this way still reaches
// the right line.
void TestWindow::reviewLoadsALargeEntryWhenOpened()
{
    writeFile(path(u"words.txt"_s), "Will\n");
    QByteArray lines;
    // 1500 lines that all hold the same word, so one entry has 1500 occurrences.
    for (int i = 0; i < 1500; ++i)
        lines += "f 1 " + QByteArray::number(i) + " 0.5 will 1\n";
    writeFile(path(u"long.ctm"_s), lines);
    auto w = shownWindow();
    m_dialogs.answers = {path(u"words.txt"_s)};
    QTest::mouseClick(control<QAbstractButton>(*w, "btWoordfile"), Qt::LeftButton);
    // Learned from, keeping Will, which the transcripts show mostly in lower case.
    m_dialogs.fileListAnswers = {QStringList{QFINDTESTDATA("testdata/names/corrected.txt")}};
    m_dialogs.dialogScripts = {[](QDialog &dialog) {
        dialog.findChild<QPushButton *>(u"untickAll"_s)->click();
        return true;
    }};
    w->btLearnClick();
    // With all changes unticked the list keeps its single entry. What was learned still counts, as
    // Will is reviewed as risky below.
    QCOMPARE(control<QListView>(*w, "lbHLW")->model()->rowCount(), 1);
    m_dialogs.answers = {path(u"long.ctm"_s)};
    clickMenuItem(*w, "miOpen");
    clickMenuItem(*w, "miProcess");

    // The entry opens with its occurrences; the user unticks the last.
    QStringList seen;
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        auto *tree = dialog.findChild<QTreeWidget *>(u"riskyReplacements"_s);
        QTreeWidgetItem *entry = tree->topLevelItem(0);
        // Column 1 already shows the full count while the entry has no children yet.
        seen << entry->text(1) << QString::number(entry->childCount());
        // Expanding is what fills the entry, so child(1499) may only be used after this line.
        entry->setExpanded(true);
        seen << QString::number(entry->childCount()) << entry->child(1499)->text(0);
        entry->child(1499)->setCheckState(0, Qt::Unchecked);
        return true;
    }};
    QTest::mouseClick(control<QPushButton>(*w, "btReviewRisky"), Qt::LeftButton);
    QCOMPARE(seen, (QStringList{u"1500"_s, u"0"_s, u"1500"_s, u"line 1500"_s}));
    QCOMPARE(w->logic().session().deCTM().lines().at(1499), u"f 1 1499 0.5 will 1"_s);
    // The line before keeps its replacement, so exactly the unticked occurrence was put back.
    QCOMPARE(w->logic().session().deCTM().lines().at(1498), u"f 1 1498 0.5 Will 1"_s);
    QCOMPARE(gridRow(*w, 4), u"1499|Total amount of words that was replaced"_s);
}

// Combines three actions that could lose added words with the possible answers. The last two
// columns are the number of words in the window's list and in the file afterwards.
void TestWindow::unsavedListIsAskedAbout_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer"); // the button pressed; 0: no question expected
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<int>("listAfter");
    QTest::addColumn<int>("wordsInFile");

    // Stored as int because the column is of that type, and a data row accepts only values of
    // exactly the column's type, not the enum.
    const int save = QMessageBox::Save;
    const int discard = QMessageBox::Discard;
    const int cancel = QMessageBox::Cancel;
    QTest::addRow("close, nothing unsaved") << u"close"_s << false << 0 << true << 3 << 3;
    QTest::addRow("close, save") << u"close"_s << true << save << true << 4 << 4;
    // After discarding, the closed window's list still has its 4 words; it is the file that stays
    // at 3.
    QTest::addRow("close, discard") << u"close"_s << true << discard << true << 4 << 3;
    QTest::addRow("close, cancel") << u"close"_s << true << cancel << false << 4 << 3;
    QTest::addRow("save settings, nothing unsaved") << u"settings"_s << false << 0 << true << 3 << 3;
    // Saved first, then read again by the settings: the added word stays.
    QTest::addRow("save settings, save") << u"settings"_s << true << save << true << 4 << 4;
    // Going on reads the file again, so the discarded word disappears from the list as well,
    // unlike on closing.
    QTest::addRow("save settings, discard") << u"settings"_s << true << discard << true << 3 << 3;
    QTest::addRow("save settings, cancel") << u"settings"_s << true << cancel << false << 4 << 3;
    // The same file is chosen again, which loads its 3 saved words over the 4 in the list.
    QTest::addRow("choose the word file, discard") << u"word file"_s << true << discard << true << 3 << 3;
    QTest::addRow("choose the word file, cancel") << u"word file"_s << true << cancel << false << 4 << 3;
}

void TestWindow::unsavedListIsAskedAbout()
{
    QFETCH(QString, action);
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(int, listAfter);
    QFETCH(int, wordsInFile);

    // Read at start-up: the settings of a first start name it.
    const QString wordFile = path(u"Hoofdletters.txt"_s);
    // Written before the window is built, so the start-up loads it and the list begins with
    // nothing unsaved.
    writeFile(wordFile, capitalWords);
    auto w = shownWindow();
    auto *list = control<QListView>(*w, "lbHLW")->model();
    QCOMPARE(list->rowCount(), 3);
    if (unsaved) {
        // The added word comes from the search edit; the slot is then called directly, without a
        // focus change or a search.
        control<QLineEdit>(*w, "edZoek")->setText(u"Rotterdam"_s);
        w->btAddWoordClick();
        QCOMPARE(list->rowCount(), 4);
    }
    const QString settingsLabel = labelText(*w, "laFilenaam");
    // Queued only where a question is expected. A question too many fails in runQuestion(), and
    // one too few is caught by the leftover answer in cleanup().
    if (answer != 0)
        m_dialogs.questionAnswers = {QMessageBox::StandardButton(answer)};

    // Found out from a visible effect of each action, because the calls themselves do not tell
    // whether the user's answer stopped them.
    bool wentOn = false;
    if (action == u"close"_s) {
        w->close();
        wentOn = !w->isVisible();
    } else if (action == u"settings"_s) {
        w->btSlaInstellingenOpClick();
        // The label names the settings file once it is saved. The second condition covers the case
        // where it had the same text before.
        wentOn = labelText(*w, "laFilenaam") != settingsLabel || labelText(*w, "laFilenaam").endsWith(u"was saved"_s);
    } else {
        // cleanup() demands that this path is used in the cancel row too, so the file dialog has
        // to come up there as well.
        m_dialogs.answers = {wordFile};
        w->btWoordfileClick();
        wentOn = labelText(*w, "laFooter2") == u"Hoofdletters.txt"_s;
    }

    QCOMPARE(m_dialogs.questions.size(), answer != 0 ? 1 : 0);
    if (answer != 0) {
        const auto &question = m_dialogs.questions.first();
        QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY2(question.text.contains(u"Hoofdletters.txt"_s), qPrintable(question.text));
        QCOMPARE(question.parent, w.get());
    }
    QCOMPARE(wentOn, goesOn);
    QCOMPARE(list->rowCount(), listAfter);
    // Trimming removes the last line break, which would otherwise add an empty piece to the count.
    // A byte order mark or the CRs left by the split do not change the number.
    QCOMPARE(contentOf(wordFile).trimmed().split('\n').size(), wordsInFile);
    QVERIFY(m_dialogs.messageBoxes.isEmpty());
}

std::unique_ptr<TformVelkaro> TestWindow::processedWithTwoRiskyEntries()
{
    // The corrected transcript writes "will" and "and" mostly in lower case.
    writeFile(path(u"words.txt"_s), "Will\nAnd\nUtrecht\n");
    writeFile(path(u"journaal.ctm"_s), "f 1 0.1 0.2 we 1\nf 1 0.3 0.2 will 1\nf 1 0.5 0.2 meet 1\n"
                                       "f 1 0.7 0.2 utrecht 1\nf 1 0.9 0.2 and 1\nf 1 1.1 0.2 will 1\n"
                                       "f 1 1.3 0.2 and 1\n");
    auto w = shownWindow();
    m_dialogs.answers = {path(u"words.txt"_s)};
    w->btWoordfileClick();
    m_dialogs.fileListAnswers = {QStringList{QFINDTESTDATA("testdata/names/corrected.txt")}};
    m_dialogs.dialogScripts = {[](QDialog &dialog) {
        // Accepting with nothing ticked leaves the word list alone but still takes in the counts
        // that make Will and And risky. Learning therefore comes before Process.
        dialog.findChild<QPushButton *>(u"untickAll"_s)->click();
        return true;
    }};
    w->btLearnClick();
    m_dialogs.answers = {path(u"journaal.ctm"_s)};
    w->miOpenCTMClick();
    w->miProcessClick();
    return w;
}

// Reviews the same pass twice. The numbers must follow what is still replaced, while the pass
// itself keeps being described as it happened.
void TestWindow::riskCountsFollowTheReview()
{
    auto w = processedWithTwoRiskyEntries();
    QCOMPARE(labelText(*w, "laFooter2"), u"2 risky entries replaced; review them on Elaborate Woordenfile"_s);

    // And put back wholly, Will once.
    auto entryNamed = [](QTreeWidget *tree, const QString &text) {
        return tree->findItems(text, Qt::MatchExactly).value(0);
    };
    QString firstSummary;
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        // The summary is read before any box is changed, so it describes the state in which the
        // dialog opened.
        firstSummary = dialog.findChild<QLabel *>(u"summary"_s)->text();
        auto *tree = dialog.findChild<QTreeWidget *>(u"riskyReplacements"_s);
        entryNamed(tree, u"And"_s)->setCheckState(0, Qt::Unchecked);
        entryNamed(tree, u"Will"_s)->child(1)->setCheckState(0, Qt::Unchecked);
        return true;
    }};
    w->btReviewRiskyClick();
    QVERIFY2(firstSummary.startsWith(u"The last Process replaced 2 risky entries (4 lines): "_s),
             qPrintable(firstSummary));
    QCOMPARE(gridRow(*w, 4), u"2|Total amount of words that was replaced"_s);
    // An entry counts as replaced while at least one of its occurrences is, so Will with one left
    // is on that side and And is put back.
    QCOMPARE(labelText(*w, "laFooter2"),
             u"1 risky entry replaced, 1 put back; review them on Elaborate Woordenfile"_s);

    // Opened again: what the pass did, and what of it still stands.
    QString secondSummary;
    QStringList ticks;
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        secondSummary = dialog.findChild<QLabel *>(u"summary"_s)->text();
        auto *tree = dialog.findChild<QTreeWidget *>(u"riskyReplacements"_s);
        for (const QString &name : {u"Will"_s, u"And"_s})
            ticks << name + u' ' + (entryNamed(tree, name)->checkState(0) == Qt::Checked ? u"ticked"_s : u"unticked"_s);
        // All put back: nothing risky stays replaced.
        entryNamed(tree, u"Will"_s)->setCheckState(0, Qt::Unchecked);
        return true;
    }};
    w->btReviewRiskyClick();
    QVERIFY2(secondSummary.startsWith(u"The last Process replaced 2 risky entries (4 lines); now replaced: 1 entry "
                                      "(1 line), the rest put back: "_s),
             qPrintable(secondSummary));
    // Will opens ticked although one of its two occurrences was put back; And, with none left,
    // opens unticked.
    QCOMPARE(ticks, (QStringList{u"Will ticked"_s, u"And unticked"_s}));
    QCOMPARE(labelText(*w, "laFooter2"),
             u"0 risky entries replaced, 2 put back; review them on Elaborate Woordenfile"_s);
    // The button stays enabled with nothing replaced, so the user can still tick the entries
    // again.
    QVERIFY(control<QPushButton>(*w, "btReviewRisky")->isEnabled());
}

// Sorting and filtering change only what the tree shows. Ticks must still reach the right entries,
// and "Untick all" must leave alone what the filter hides.
void TestWindow::reviewSortsFiltersAndUnticks()
{
    auto w = processedWithTwoRiskyEntries();
    QStringList order;
    QStringList shown;
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        auto *tree = dialog.findChild<QTreeWidget *>(u"riskyReplacements"_s);
        // Filtered entries remain in the tree as hidden items, so they have to be skipped to get
        // the order the user sees.
        auto entries = [tree] {
            QStringList names;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                if (!tree->topLevelItem(i)->isHidden())
                    names << tree->topLevelItem(i)->text(0);
            }
            return names.join(u' ');
        };
        // First occurrence first; a click on the header sorts by the entry.
        order << entries();
        QHeaderView *header = tree->header();
        // The click lands 5 pixels inside the first section, which keeps it on that column
        // whatever its width.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        order << entries();
        // Its occurrences stay in line order.
        order << tree->topLevelItem(0)->child(0)->text(0) + u',' + tree->topLevelItem(0)->child(1)->text(0);
        // Typed in capitals to show that the filter ignores case: it finds Will and hides And.
        dialog.findChild<QLineEdit *>(u"filter"_s)->setText(u"WI"_s);
        shown << entries();
        dialog.findChild<QPushButton *>(u"untickAll"_s)->click();
        dialog.findChild<QLineEdit *>(u"filter"_s)->clear();
        shown << entries();
        return true;
    }};
    w->btReviewRiskyClick();
    QCOMPARE(order, (QStringList{u"Will And"_s, u"And Will"_s, u"line 5,line 7"_s}));
    QCOMPARE(shown, (QStringList{u"Will"_s, u"And Will"_s}));
    // Will, unticked through the filter, is put back; And stays.
    const QStringList lines = w->logic().session().deCTM().lines().entries();
    QCOMPARE(lines.mid(1, 1) + lines.mid(4, 3),
             (QStringList{u"f 1 0.3 0.2 will 1"_s, u"f 1 0.9 0.2 And 1"_s, u"f 1 1.1 0.2 will 1"_s,
                          u"f 1 1.3 0.2 And 1"_s}));

    // Untick all, then tick all: every entry as the pass left it.
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        dialog.findChild<QPushButton *>(u"untickAll"_s)->click();
        dialog.findChild<QPushButton *>(u"tickAll"_s)->click();
        return true;
    }};
    w->btReviewRiskyClick();
    // Ticking puts the capital back on a line that the first review had returned to lower case.
    QCOMPARE(w->logic().session().deCTM().lines().at(1), u"f 1 0.3 0.2 Will 1"_s);
    // With everything ticked the footer no longer speaks of entries put back.
    QCOMPARE(labelText(*w, "laFooter2"), u"2 risky entries replaced; review them on Elaborate Woordenfile"_s);
}

void TestWindow::learnDialogKeyboardSortAndFilter()
{
    writeFile(path(u"words.txt"_s), "Will\nUtrecht\n");
    auto w = shownWindow();
    m_dialogs.answers = {path(u"words.txt"_s)};
    w->btWoordfileClick();

    // Filled inside the script and compared after it: QCOMPARE returns without a value, so it
    // cannot stand in a function that returns bool.
    QStringList focusChain;
    QStringList ticks;
    QList<qlonglong> capitalisedSorted;
    QStringList filtered;
    m_dialogs.fileListAnswers = {QStringList{QFINDTESTDATA("testdata/names/corrected.txt")}};
    m_dialogs.dialogScripts = {[&](QDialog &dialog) {
        // Shown, so its controls take part in the focus chain; the focus is
        // followed within the dialog, active or not.
        dialog.show();
        // Returning false counts as Cancel; the checks after the dialog then fail on the empty
        // lists.
        if (!QTest::qWaitForWindowExposed(&dialog))
            return false;
        auto *table = dialog.findChild<QTableView *>(u"changes"_s);
        QAbstractItemModel *model = table->model();
        auto tick = [model](int row) { return model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked; };

        // Space on the entry's cell unticks its row, and ticks it again.
        table->setFocus(Qt::TabFocusReason);
        // Column 1 holds the entry, not the box, so this tests that Space works from anywhere in
        // the row and not just on the box.
        table->setCurrentIndex(model->index(1, 1));
        QTest::keyClick(table, Qt::Key_Space);
        ticks << (tick(1) ? u"ticked"_s : u"unticked"_s);
        QTest::keyClick(table, Qt::Key_Space);
        ticks << (tick(1) ? u"ticked"_s : u"unticked"_s);

        // Tab leaves the table and reaches every control below it.
        for (int i = 0; i < 8; ++i) {
            // At most eight steps, and the loop ends early when Tab comes round to the table
            // again.
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            QWidget *focus = dialog.focusWidget();
            if (focus == table)
                break;
            // Buttons without an object name, such as OK and Cancel, are noted by their text, with
            // the & of a keyboard shortcut removed.
            const auto *button = qobject_cast<QAbstractButton *>(focus);
            focusChain << (button && focus->objectName().isEmpty() ? button->text().remove(u'&')
                                                                   : focus->objectName());
        }

        // A click on a header sorts by that column, counts as numbers.
        QHeaderView *header = table->horizontalHeader();
        // Sorts by column 2, the count of capitalised finds. The rows are then read through the
        // model in their new order.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        for (int row = 0; row < model->rowCount(); ++row)
            capitalisedSorted << model->index(row, 2).data().toLongLong();

        // The filter, then "Untick all": only the rows found.
        dialog.findChild<QLineEdit *>(u"filter"_s)->setText(u"york"_s);
        for (int row = 0; row < model->rowCount(); ++row)
            filtered << model->index(row, 1).data().toString();
        dialog.findChild<QPushButton *>(u"untickAll"_s)->click();
        // The filter is emptied before accepting, so the result depends on the ticks alone and not
        // on which rows are visible.
        dialog.findChild<QLineEdit *>(u"filter"_s)->clear();
        // The script showed the dialog itself and so hides it again; the caller goes on as after a
        // normal OK.
        dialog.hide();
        return true;
    }};
    w->btLearnClick();

    QCOMPARE(ticks, (QStringList{u"unticked"_s, u"ticked"_s}));
    for (const char *reached : {"tickAll", "untickAll", "OK", "Cancel"})
        QVERIFY2(focusChain.contains(QLatin1StringView(reached)), qPrintable(focusChain.join(u", "_s)));
    QVERIFY(!focusChain.isEmpty());
    // All eight proposed changes are still there after sorting.
    QCOMPARE(capitalisedSorted.size(), 8);
    QVERIFY2(std::is_sorted(capitalisedSorted.begin(), capitalisedSorted.end()), "sorted by the clicked column");
    // The filter looks anywhere in the entry and ignores case, so "york" finds both.
    QCOMPARE(filtered, (QStringList{u"York"_s, u"New York"_s}));
    // York and New York were left out; Will removed, the other five added.
    QCOMPARE(control<QListView>(*w, "lbHLW")->model()->rowCount(), 6);
    QCOMPARE(labelText(*w, "laNumHLW"), u"6 Hoofdletterwoorden"_s);
}

void TestWindow::learnSummaryNamesTheCount_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<QString>("opening");

    QTest::addRow("one file, named") << 1 << 2 << u"Learned from 1 corrected transcript: t0.txt.\n"_s;
    QTest::addRow("forty files, counted")
        << 40 << 2 << u"Learned from 40 corrected transcripts (point here for their names).\n"_s;
    // An empty file confirms none of the list's three entries.
    QTest::addRow("nothing confirmed") << 1 << 0 << u"Learned from 1 corrected transcript: t0.txt.\n"_s;
}

// Builds the learning dialog straight from a made-up result, without a window or real files, since
// just the wording of its summary is tested.
void TestWindow::learnSummaryNamesTheCount()
{
    QFETCH(int, files);
    QFETCH(int, confirmed);
    QFETCH(QString, opening);

    LearnReview review;
    for (int i = 0; i < files; ++i)
        review.files << path(u"t%1.txt"_s.arg(i));
    // The list has three entries, of which the row's number was confirmed; the rest must be
    // reported as not in the transcripts.
    review.kept = 3;
    review.confirmed = confirmed;
    // One proposed addition, ticked, with 3 finds in capitals and 0 in lower case.
    review.items.push_back({LearnReview::Change::Add, u"Cisco"_s, 3, 0, true});
    LearnDialog dialog(review);
    auto *summary = dialog.findChild<QLabel *>(u"summary"_s);
    QVERIFY2(summary->text().startsWith(opening), qPrintable(summary->text()));
    // Builds the expected wording with its singular and plural. For 2 of 3 it is "(2 entries of
    // the list confirmed, 1 not in the transcripts)", and for 0 it names 3 as not found.
    const QString listed = confirmed == 3 ? u"(3 entries of the list confirmed)"_s
                                          : u"(%1 of the list confirmed, %2 not in the transcripts)"_s.arg(
                                                confirmed == 1 ? u"1 entry"_s : u"%1 entries"_s.arg(confirmed))
                                                .arg(3 - confirmed);
    QVERIFY2(summary->text().contains(listed), qPrintable(summary->text()));
    // Every name in the tooltip, one a line.
    QCOMPARE(summary->toolTip().split(u'\n').size(), files);
    // Names count from 0, so the last of forty files is t39.txt.
    QVERIFY(summary->toolTip().contains(u"t%1.txt"_s.arg(files - 1)));
    // With several files the names are left to the tooltip. With one file the summary does contain
    // the name, so the check would not hold there.
    if (files > 1)
        QVERIFY(!summary->text().contains(u"t%1.txt"_s.arg(files - 1)));
}

// Labels that show a full path must shorten it and not ask for more room; otherwise choosing a
// deeply nested file would widen the window or raise its minimum width.
void TestWindow::longPathsDoNotWidenTheWindow()
{
    // A word file some 300 characters deep.
    QString folder = path(u"deep"_s);
    // The length is built from many nested folders, because file systems limit a single name more
    // strictly than a whole path. Each round adds 33 characters.
    while (folder.size() < 300)
        folder += u"/a-folder-with-a-rather-long-name"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString wordFile = folder + u"/words.txt"_s;
    writeFile(wordFile, capitalWords);

    auto w = shownWindow();
    const QSize before = w->size();
    // Measured before a long text appears, as the reference for the comparisons below.
    const int minimumBefore = w->minimumSizeHint().width();
    QVERIFY(before.width() <= TformVelkaro::designedSize.width());
    m_dialogs.answers = {wordFile};
    w->btWoordfileClick();
    // Saving puts the full path into the footer; choosing the file alone shows only its name
    // there.
    w->btSaveWoordenClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Handles what the layout request may have caused in turn, so an unwanted resize would be
    // visible by now.
    QCoreApplication::processEvents();

    auto *footer = control<QLabel>(*w, "laFooter2");
    // The label keeps its whole text even when only a shortened form is painted, so text() can be
    // compared with the full path.
    QCOMPARE(footer->text(), u"Woordfile saved as: "_s + wordFile);
    QCOMPARE(w->size(), before);
    QCOMPARE(w->minimumSizeHint().width(), minimumBefore);
    // The window can still be made narrower than it is, so the long text has not fixed its present
    // width as the minimum.
    QVERIFY(w->minimumWidth() < before.width());
    // Shrunk to its smallest, the window is as narrow as without the path.
    w->resize(w->minimumSizeHint());
    QCoreApplication::processEvents();
    QVERIFY(w->width() <= minimumBefore);
    w->resize(before);
    QCoreApplication::processEvents();

    // The whole text is the tooltip of the elided line.
    QHelpEvent help(QEvent::ToolTip, footer->rect().center(), footer->mapToGlobal(footer->rect().center()));
    // Sent straight to the label, which spares the test the delay of a real tooltip.
    QCoreApplication::sendEvent(footer, &help);
    QTRY_COMPARE(QToolTip::text(), footer->text());

    // The Settings page's label of the settings file, given a long text,
    // leaves the window as it was too.
    w->setLabelText(Label::laFilenaam, u"Settingfile "_s + wordFile + u" was saved"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Same size and same smallest width as at the beginning, now with long texts in two labels on
    // different parts of the window.
    QCOMPARE(w->size(), before);
    QCOMPARE(w->minimumSizeHint().width(), minimumBefore);
}

// Supplies main() with the application object that widgets need. The generated file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
