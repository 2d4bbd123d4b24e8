#pragma once

#include "IVelkaroDisplay.h"
#include "VelkaroSettingsLogic.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class IDialogRunner;
class LineMemo;
class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenuBar;
class QPushButton;
class QStringListModel;
class QTabWidget;
class QTableWidget;
class QWidget;
class SpeedButton;

// The main window, formVelkaro: it shows what the logic writes through
// IVelkaroDisplay and forwards each user event to the logic operation of the
// same name. The start-up sequence runs in the constructor, so the window is
// in its started state before it is first shown.
class TformVelkaro : public QMainWindow, public IVelkaroDisplay
{
    Q_OBJECT

public:
    // `dialogs` shows the file dialogs and the failure box; null means the
    // ordinary modal ones. It must outlive the window.
    explicit TformVelkaro(IDialogRunner *dialogs = nullptr, QWidget *parent = nullptr);
    ~TformVelkaro() override;

    const VelkaroLogic &logic() const { return m_logic; }

    // Opens the first transcript as if chosen with "Open" (the files named
    // on the command line, once the window is shown); the second footer
    // line names the others, which are not opened.
    void openTranscripts(const QStringList &fileNames);

    // The client size the window is designed for.
    static constexpr QSize designedSize{1412, 596};

    // IVelkaroDisplay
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
    UnsavedListAnswer askSaveWordList(const QString &fileName) override;

public Q_SLOTS:
    void miExitClick();
    void miOpenCTMClick();
    void miProcessClick();
    void miSaveClick();
    void btOpenLeesDirClick();
    void btWoordfileClick();
    void btSlaInstellingenOpClick();
    void btZoekClick();
    void btAddWoordClick();
    void btSaveWoordenClick();
    void btLearnClick();
    void btReviewRiskyClick();
    void cbSentenceStartsClick(bool checked);

protected:
    void writeGridCell(int column, int row, const QString &text) override;
    // Closing drops the list in memory: unsaved changes are asked about.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // The screen's available area less room for the window frame.
    QRect availableArea() const;
    QSize firstSize() const;
    // Runs a user action through the logic, which shows an escaped error.
    void runHandler(const std::function<void()> &action);

    QWidget *createHeaderBar();
    QMenuBar *createMenuBar();
    QWidget *createFooter();
    QTabWidget *createPages();
    QWidget *createSettingsPage();
    QWidget *createGetallenPage();
    QWidget *createMemoPage(QGroupBox **groupBox, const QString &groupName, const QString &caption,
                            LineMemo **memo, const QString &memoName);
    QWidget *createBewerkenPage();

    QLabel *labelFor(Label label) const;
    QLineEdit *editFor(Edit edit) const;
    LineMemo *memoFor(Memo memo) const;
    QWidget *pageFor(Page page) const;

    static constexpr QSize frameAllowance{16, 48};

    std::unique_ptr<IDialogRunner> m_ownDialogs;
    IDialogRunner *m_dialogs = nullptr;
    int m_actionsRunning = 0;

    // Header bar.
    QFrame *ToolBar1 = nullptr;
    QLabel *HeaderLabel = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;

    // Menu bar.
    QMenuBar *mbCorrector = nullptr;
    QAction *miExit = nullptr;
    QAction *miOpen = nullptr;
    QAction *miProcess = nullptr;
    QAction *miSave = nullptr;

    // Footer.
    QFrame *Footer = nullptr;
    QLabel *laFooter1 = nullptr;
    QLabel *laFooter2 = nullptr;
    QLabel *laFooter3 = nullptr;

    // Pages.
    QTabWidget *tcData = nullptr;
    QWidget *tiSettings = nullptr;
    QWidget *tiGetallen = nullptr;
    QWidget *TabItem2 = nullptr;
    QWidget *TabItem3 = nullptr;
    QWidget *tiBewerken = nullptr;

    // Page "Settings".
    QGroupBox *gbSettings = nullptr;
    QLabel *Label16 = nullptr;
    QLineEdit *edTitel = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *edDescription = nullptr;
    SpeedButton *btOpenLeesDir = nullptr;
    QLineEdit *edLeesDir = nullptr;
    SpeedButton *btWoordfile = nullptr;
    QLineEdit *edWoordfile = nullptr;
    QWidget *Panel7 = nullptr;
    SpeedButton *btSlaInstellingenOp = nullptr;
    QLabel *laFilenaam = nullptr;
    QCheckBox *cbSentenceStarts = nullptr;

    // Page "Meta data".
    QTableWidget *sgResultaat = nullptr;

    // Pages "Unique Words" and "Words to be replaced".
    QGroupBox *gbWoorden = nullptr;
    LineMemo *meVervang = nullptr;
    QGroupBox *gbVervangen = nullptr;
    LineMemo *meVervangen = nullptr;

    // Page "Elaborate Woordenfile".
    QGroupBox *gbBewerken = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edZoek = nullptr;
    QPushButton *btZoek = nullptr;
    QPushButton *btAddWoord = nullptr;
    QPushButton *btSaveWoorden = nullptr;
    QLabel *laIndex = nullptr;
    // Learning the list from corrected transcripts, and the review of the
    // last Process's risky replacements.
    QPushButton *btLearn = nullptr;
    QPushButton *btReviewRisky = nullptr;
    QGroupBox *gbHoofdletterwoorden = nullptr;
    QListView *lbHLW = nullptr;
    QStringListModel *lbHLWModel = nullptr;
    QLabel *laNumHLW = nullptr;

    VelkaroLogic m_logic;
    VelkaroSettingsLogic m_settings;
};
