#include "mainVelkaro.h"

#include "DialogRunner.h"
#include "ElidingLabel.h"
#include "FileNames.h"
#include "LearnDialog.h"
#include "LineMemo.h"
#include "MenuBarStyle.h"
#include "RiskReviewDialog.h"
#include "SpeedButton.h"
#include "WrappingButton.h"

#include <QAction>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

static void initVelkaroResources()
{
    // The pictures live in this static library; naming the resource here
    // keeps the linker from dropping it.
    Q_INIT_RESOURCE(velkaro);
}

namespace {

QIcon icon(const QString &pictureName)
{
    return QIcon(u":/icons/"_s + pictureName + u".png"_s);
}

template<typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *fixedLabel(const QString &name, const QString &text, int height, bool bold = false)
{
    auto *label = named(new QLabel(text), name);
    label->setFixedHeight(height);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A label the logic writes, which may hold a long path or word: elided in
// the middle where it does not fit, so no text widens the window.
QLabel *statusLabel(const QString &name, const QString &text, int height)
{
    auto *label = named(new ElidingLabel(text), name);
    label->setFixedHeight(height);
    return label;
}

// Margins given from a group box's outer edge, turned into layout margins
// inside its frame and caption (which the box already keeps free), so a child
// sits where its margin says and not further in.
QMargins insideFrame(const QGroupBox *box, const QMargins &fromEdge)
{
    const QMargins frame = box->contentsMargins();
    return {qMax(0, fromEdge.left() - frame.left()), qMax(0, fromEdge.top() - frame.top()),
            qMax(0, fromEdge.right() - frame.right()), qMax(0, fromEdge.bottom() - frame.bottom())};
}

// A logo in a fixed box, scaled to fit with its proportions kept.
QLabel *logo(const QString &name, const QString &pictureName)
{
    auto *image = named(new QLabel, name);
    image->setFixedSize(81, 48);
    image->setAlignment(Qt::AlignCenter);
    const QPixmap picture(u":/images/"_s + pictureName + u".png"_s);
    const qreal ratio = image->devicePixelRatioF();
    QPixmap scaled = picture.scaled(image->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    image->setPixmap(scaled);
    return image;
}

QFrame *bar(const QString &name, int height)
{
    auto *frame = named(new QFrame, name);
    frame->setFixedHeight(height);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Button);
    return frame;
}

// The remembered name goes into the name box as a path from the start
// folder ("journaal.ctm" beside it, "../b/journaal.ctm" elsewhere), so
// accepting it again opens the same file while the dialog stays in its start
// folder; a full path would move the dialog to the file's folder.
void showInNameBox(QFileDialog &dialog, const QString &startFolder, const QString &fileName)
{
    if (startFolder.isEmpty() || QFileInfo(fileName).isRelative())
        dialog.selectFile(fileName);
    else
        dialog.selectFile(QDir(startFolder).relativeFilePath(fileName));
}

const QStringList openFilters{u"CTM-files (*.ctm)"_s, u"Text-files (*.txt)"_s, u"All files (*.*)"_s};

} // namespace

TformVelkaro::TformVelkaro(IDialogRunner *dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_logic(*this)
    , m_settings(m_logic)
{
    initVelkaroResources();
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<DialogRunner>();
        m_dialogs = m_ownDialogs.get();
    }

    setObjectName(u"formVelkaro"_s);
    setWindowTitle(u"Velkaro"_s);
    QIcon appIcon;
    for (int size : {16, 32, 48, 64, 128, 256})
        appIcon.addFile(u":/images/velkaro-%1.png"_s.arg(size), QSize(size, size));
    setWindowIcon(appIcon);

    auto *client = new QWidget;
    auto *bands = new QVBoxLayout(client);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(createHeaderBar());
    bands->addWidget(createMenuBar());
    bands->addSpacing(5);
    bands->addWidget(createPages(), 1);
    bands->addWidget(createFooter());
    setCentralWidget(client);
    resize(firstSize());

    FormCreate();
}

TformVelkaro::~TformVelkaro()
{
    // The edit may lose the focus while the children go; by then there is no
    // search to run.
    edZoek->removeEventFilter(this);
}

void TformVelkaro::FormCreate()
{
    // A failing step has been shown and stops the sequence; the window still
    // opens, in whatever state the steps before it left.
    runHandler([this] { m_logic.FormCreate(); });
}

void TformVelkaro::openTranscripts(const QStringList &fileNames)
{
    if (fileNames.isEmpty())
        return;
    // One transcript a window: the first opens as if chosen with "Open";
    // opening the others after it would leave only the last, with rows 0
    // and 1 counting the words of all.
    runHandler([&] { m_logic.openTranscriptFile(QFileInfo(fileNames.first()).absoluteFilePath()); });
    if (fileNames.size() > 1) {
        QStringList others;
        for (qsizetype i = 1; i < fileNames.size(); ++i)
            others.append(QFileInfo(fileNames.at(i)).fileName());
        setLabelText(Label::laFooter2, u"Not opened: %1 (one transcript a window)"_s.arg(others.join(u", "_s)));
    }
}

QRect TformVelkaro::availableArea() const
{
    const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    // Room for the frame a window manager adds, which is not known before
    // the window is first shown.
    return shownOn ? shownOn->availableGeometry().adjusted(0, 0, -frameAllowance.width(), -frameAllowance.height())
                   : QRect();
}

QSize TformVelkaro::firstSize() const
{
    // The designed size wherever it fits; on a small screen, or a large
    // scale factor, the available area.
    const QRect area = availableArea();
    return area.isEmpty() ? designedSize : designedSize.boundedTo(area.size()).expandedTo(minimumSizeHint());
}

// ---------------------------------------------------------------------------
// The controls

QWidget *TformVelkaro::createHeaderBar()
{
    ToolBar1 = bar(u"ToolBar1"_s, 48);
    auto *grid = new QGridLayout(ToolBar1);
    grid->setContentsMargins(0, 0, 0, 0);

    // The label spans the whole bar; the images, created after it, lie on top.
    HeaderLabel = named(new QLabel(u"Velkaro V1.3"_s), u"HeaderLabel"_s);
    QFont font = HeaderLabel->font();
    font.setPointSize(20);
    HeaderLabel->setFont(font);
    HeaderLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(HeaderLabel, 0, 0);

    Image2 = logo(u"Image2"_s, u"logo-left"_s);
    Image1 = logo(u"Image1"_s, u"logo-right"_s);
    grid->addWidget(Image2, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Image1, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    return ToolBar1;
}

QMenuBar *TformVelkaro::createMenuBar()
{
    mbCorrector = named(new QMenuBar, u"mbCorrector"_s);
    mbCorrector->setNativeMenuBar(false);
    auto *style = new MenuBarStyle;
    style->setParent(mbCorrector);
    mbCorrector->setStyle(style);
    mbCorrector->setFixedHeight(24);

    miExit = named(mbCorrector->addAction(icon(u"logout-sketch"_s), u"Exit"_s), u"miExit"_s);
    miOpen = named(mbCorrector->addAction(icon(u"open-folder-outline"_s), u"Open"_s), u"miOpen"_s);
    miProcess = named(mbCorrector->addAction(icon(u"ic_import_export_black_48dp"_s), u"Process"_s), u"miProcess"_s);
    miSave = named(mbCorrector->addAction(icon(u"save-disk"_s), u"Save"_s), u"miSave"_s);
    miProcess->setEnabled(false);
    miSave->setEnabled(false);

    connect(miExit, &QAction::triggered, this, &TformVelkaro::miExitClick);
    connect(miOpen, &QAction::triggered, this, &TformVelkaro::miOpenCTMClick);
    connect(miProcess, &QAction::triggered, this, &TformVelkaro::miProcessClick);
    connect(miSave, &QAction::triggered, this, &TformVelkaro::miSaveClick);
    return mbCorrector;
}

QWidget *TformVelkaro::createFooter()
{
    Footer = bar(u"Footer"_s, 92);
    auto *lines = new QVBoxLayout(Footer);
    lines->setContentsMargins(10, 5, 10, 0);
    lines->setSpacing(5);
    laFooter1 = statusLabel(u"laFooter1"_s, u"Footer 1"_s, 25);
    laFooter2 = statusLabel(u"laFooter2"_s, u"Footer 2"_s, 25);
    laFooter3 = statusLabel(u"laFooter3"_s, u"Footer 3"_s, 25);
    lines->addWidget(laFooter1);
    lines->addWidget(laFooter2);
    lines->addWidget(laFooter3);
    lines->addStretch();
    return Footer;
}

QTabWidget *TformVelkaro::createPages()
{
    tcData = named(new QTabWidget, u"tcData"_s);
    // A click on a tab header takes the focus, so the search edit loses it
    // and its search runs, as for the buttons beside it.
    tcData->tabBar()->setFocusPolicy(Qt::StrongFocus);

    tcData->addTab(createSettingsPage(), icon(u"cogwheel-hand-drawn-outline"_s), u"Settings"_s);
    tcData->addTab(createGetallenPage(), icon(u"notebook-hand-drawn-interface-tool"_s), u"Meta data"_s);
    TabItem2 = createMemoPage(&gbWoorden, u"gbWoorden"_s, u"List of unique words to be replaced"_s, &meVervang,
                              u"meVervang"_s);
    tcData->addTab(TabItem2, icon(u"bewerk"_s), u"Unique Words"_s);
    TabItem3 = createMemoPage(&gbVervangen, u"gbVervangen"_s, u"List of all words that have been replaced"_s,
                              &meVervangen, u"meVervangen"_s);
    tcData->addTab(TabItem3, icon(u"ic_import_export_black_48dp"_s), u"Words to be replaced"_s);
    tcData->addTab(createBewerkenPage(), icon(u"documents-symbol"_s), u"Elaborate Woordenfile"_s);

    TabItem2->setObjectName(u"TabItem2"_s);
    TabItem3->setObjectName(u"TabItem3"_s);
    tcData->setCurrentWidget(tiBewerken);
    return tcData;
}

QWidget *TformVelkaro::createSettingsPage()
{
    tiSettings = named(new QWidget, u"tiSettings"_s);
    auto *page = new QVBoxLayout(tiSettings);
    page->setContentsMargins(0, 0, 0, 0);

    gbSettings = named(new QGroupBox(u"Directories and Files"_s), u"gbSettings"_s);
    gbSettings->setFixedHeight(273);
    page->addWidget(gbSettings);
    // Below the group, which keeps its size: a choice of how Process works,
    // kept with the settings (saved as soon as it is clicked).
    cbSentenceStarts = named(new QCheckBox(u"Capitals at sentence starts"_s), u"cbSentenceStarts"_s);
    cbSentenceStarts->setToolTip(u"Process also writes a capital where a sentence starts: by the sentence model "
                                 "learned with \"Learn from corrected transcripts\" when one was learned, else "
                                 "after a pause of 0.75 s. Review them with \"Review risky replacements\"."_s);
    auto *optionRow = new QHBoxLayout;
    optionRow->setContentsMargins(insideFrame(gbSettings, {20, 0, 0, 0}).left(), 10, 0, 0);
    optionRow->addWidget(cbSentenceStarts);
    optionRow->addStretch();
    page->addLayout(optionRow);
    page->addStretch();

    auto *group = new QVBoxLayout(gbSettings);
    group->setContentsMargins(insideFrame(gbSettings, {0, 20, 0, 0}));
    group->setSpacing(0);

    // Every control but Panel7 keeps 20 free on both sides.
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(insideFrame(gbSettings, {20, 0, 20, 0}));
    column->setSpacing(0);
    auto addEdit = [&](QLineEdit **edit, const QString &name, int height) {
        *edit = named(new QLineEdit, name);
        (*edit)->setFixedHeight(height);
        column->addWidget(*edit);
        column->addSpacing(10);
    };
    Label16 = fixedLabel(u"Label16"_s, u"Title of the program"_s, 17, true);
    column->addWidget(Label16);
    addEdit(&edTitel, u"edTitel"_s, 22);
    Label8 = fixedLabel(u"Label8"_s, u"Description"_s, 17, true);
    column->addWidget(Label8);
    addEdit(&edDescription, u"edDescription"_s, 22);
    btOpenLeesDir = named(new SpeedButton(u"Select the \"Read From\" directory"_s), u"btOpenLeesDir"_s);
    btOpenLeesDir->setFixedHeight(22);
    column->addWidget(btOpenLeesDir);
    addEdit(&edLeesDir, u"edLeesDir"_s, 21);
    btWoordfile = named(new SpeedButton(u"Select the \"Woordfile\""_s), u"btWoordfile"_s);
    btWoordfile->setFixedHeight(22);
    column->addWidget(btWoordfile);
    addEdit(&edWoordfile, u"edWoordfile"_s, 21);
    group->addWidget(fields);

    Panel7 = named(new QWidget, u"Panel7"_s);
    Panel7->setFixedHeight(40);
    auto *panel = new QHBoxLayout(Panel7);
    // Panel7 lies inside the group's frame: its 20 count from the group's
    // edge, as for the edits above it.
    panel->setContentsMargins(insideFrame(gbSettings, {20, 5, 0, 10}).left(), 5, 0, 10);
    panel->setSpacing(20);
    btSlaInstellingenOp = named(new SpeedButton(u"Save these settings"_s), u"btSlaInstellingenOp"_s);
    btSlaInstellingenOp->setFixedSize(181, 25);
    // Empty rather than its designed "laFilenaam": every start that gets as
    // far as the settings file writes it, and one that fails before shows
    // nothing here.
    laFilenaam = named(new ElidingLabel, u"laFilenaam"_s);
    panel->addWidget(btSlaInstellingenOp);
    panel->addWidget(laFilenaam, 1);
    group->addWidget(Panel7);
    group->addStretch();

    connect(btOpenLeesDir, &QAbstractButton::clicked, this, &TformVelkaro::btOpenLeesDirClick);
    connect(btWoordfile, &QAbstractButton::clicked, this, &TformVelkaro::btWoordfileClick);
    connect(btSlaInstellingenOp, &QAbstractButton::clicked, this, &TformVelkaro::btSlaInstellingenOpClick);
    connect(cbSentenceStarts, &QAbstractButton::clicked, this, &TformVelkaro::cbSentenceStartsClick);
    return tiSettings;
}

QWidget *TformVelkaro::createGetallenPage()
{
    tiGetallen = named(new QWidget, u"tiGetallen"_s);
    auto *page = new QVBoxLayout(tiGetallen);
    page->setContentsMargins(0, 0, 0, 0);

    sgResultaat = named(new QTableWidget(gridRows, gridColumns), u"sgResultaat"_s);
    sgResultaat->setHorizontalHeaderLabels({u"Number"_s, u"Description"_s});
    sgResultaat->setColumnWidth(0, 100);
    sgResultaat->setColumnWidth(1, 668);
    sgResultaat->horizontalHeader()->setSectionsMovable(true);
    sgResultaat->verticalHeader()->hide();
    page->addWidget(sgResultaat);
    return tiGetallen;
}

QWidget *TformVelkaro::createMemoPage(QGroupBox **groupBox, const QString &groupName, const QString &caption,
                                      LineMemo **memo, const QString &memoName)
{
    auto *pageWidget = new QWidget;
    auto *page = new QVBoxLayout(pageWidget);
    page->setContentsMargins(0, 0, 0, 0);

    *groupBox = named(new QGroupBox(caption), groupName);
    page->addWidget(*groupBox);
    auto *group = new QVBoxLayout(*groupBox);
    group->setContentsMargins(insideFrame(*groupBox, {15, 20, 15, 15}));

    // A memo that lays out only the lines in view: "Process" may fill it
    // with a line for each of hundreds of thousands of replacements.
    *memo = named(new LineMemo, memoName);
    group->addWidget(*memo);
    return pageWidget;
}

QWidget *TformVelkaro::createBewerkenPage()
{
    tiBewerken = named(new QWidget, u"tiBewerken"_s);
    auto *page = new QHBoxLayout(tiBewerken);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    gbBewerken = named(new QGroupBox(u"Elaborate the Woordenfile"_s), u"gbBewerken"_s);
    gbBewerken->setFixedWidth(201);
    auto *left = new QVBoxLayout(gbBewerken);
    left->setContentsMargins(insideFrame(gbBewerken, {10, 25, 10, 0}));
    left->setSpacing(0);

    auto button = [&](QPushButton **target, const QString &name, const QString &text) {
        *target = named(new QPushButton(text), name);
        (*target)->setFixedHeight(22);
        // The press moves the focus, so the search edit's search runs before
        // the button's own action, which follows at the release.
        (*target)->setFocusPolicy(Qt::StrongFocus);
        (*target)->setAutoDefault(false);
        left->addWidget(*target);
        left->addSpacing(5);
    };
    Label3 = fixedLabel(u"Label3"_s, u"Search word"_s, 17);
    left->addWidget(Label3);
    left->addSpacing(5);
    edZoek = named(new QLineEdit, u"edZoek"_s);
    edZoek->setFixedHeight(22);
    edZoek->installEventFilter(this);
    left->addWidget(edZoek);
    left->addSpacing(5);
    button(&btZoek, u"btZoek"_s, u"Search..."_s);
    button(&btAddWoord, u"btAddWoord"_s, u"Add this word..."_s);
    button(&btSaveWoorden, u"btSaveWoorden"_s, u"Save the Woordenfile"_s);
    left->addSpacing(5);
    laIndex = statusLabel(u"laIndex"_s, u"Index Search word"_s, 17);
    left->addWidget(laIndex);
    // laIndex's bottom margin, and room that sets these two apart from the
    // search: they change the list, or the transcript, in larger steps.
    left->addSpacing(5 + 15);
    auto wrappingButton = [&](QPushButton **target, const QString &name, const QString &text) {
        *target = named(new WrappingButton(text), name);
        (*target)->setFocusPolicy(Qt::StrongFocus);
        (*target)->setAutoDefault(false);
        left->addWidget(*target);
        left->addSpacing(5);
    };
    wrappingButton(&btLearn, u"btLearn"_s, u"Learn from corrected transcripts\u2026"_s);
    wrappingButton(&btReviewRisky, u"btReviewRisky"_s, u"Review risky replacements\u2026"_s);
    btReviewRisky->setEnabled(false);
    left->addStretch();
    page->addWidget(gbBewerken);

    gbHoofdletterwoorden = named(new QGroupBox(u"Capital words"_s), u"gbHoofdletterwoorden"_s);
    auto *right = new QVBoxLayout(gbHoofdletterwoorden);
    right->setContentsMargins(insideFrame(gbHoofdletterwoorden, {15, 20, 15, 10}));
    right->setSpacing(5);
    lbHLW = named(new QListView, u"lbHLW"_s);
    lbHLWModel = new QStringListModel(this);
    lbHLW->setModel(lbHLWModel);
    lbHLW->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbHLW->setSelectionMode(QAbstractItemView::SingleSelection);
    // One line height for all, so 100,000 lines need no measuring.
    lbHLW->setUniformItemSizes(true);
    right->addWidget(lbHLW, 1);
    laNumHLW = statusLabel(u"laNumHLW"_s, u"laNumHLW"_s, 17);
    right->addWidget(laNumHLW);
    page->addWidget(gbHoofdletterwoorden, 1);

    connect(btZoek, &QAbstractButton::clicked, this, &TformVelkaro::btZoekClick);
    connect(btAddWoord, &QAbstractButton::clicked, this, &TformVelkaro::btAddWoordClick);
    connect(btSaveWoorden, &QAbstractButton::clicked, this, &TformVelkaro::btSaveWoordenClick);
    connect(btLearn, &QAbstractButton::clicked, this, &TformVelkaro::btLearnClick);
    connect(btReviewRisky, &QAbstractButton::clicked, this, &TformVelkaro::btReviewRiskyClick);
    return tiBewerken;
}

// ---------------------------------------------------------------------------
// User events: each forwards to the logic operation of the same name.

void TformVelkaro::miExitClick() { runHandler([this] { m_logic.miExitClick(); }); }
void TformVelkaro::miOpenCTMClick() { runHandler([this] { m_logic.miOpenCTMClick(); }); }
void TformVelkaro::miProcessClick() { runHandler([this] { m_logic.miProcessClick(); }); }
void TformVelkaro::miSaveClick() { runHandler([this] { m_logic.miSaveClick(); }); }
void TformVelkaro::btOpenLeesDirClick() { runHandler([this] { m_settings.btOpenLeesDirClick(); }); }
void TformVelkaro::btWoordfileClick() { runHandler([this] { m_logic.btWoordfileClick(); }); }
void TformVelkaro::btSlaInstellingenOpClick() { runHandler([this] { m_settings.btSlaInstellingenOpClick(); }); }
void TformVelkaro::btZoekClick() { runHandler([this] { m_logic.btZoekClick(); }); }
void TformVelkaro::btAddWoordClick() { runHandler([this] { m_logic.btAddWoordClick(); }); }
void TformVelkaro::btSaveWoordenClick() { runHandler([this] { m_logic.btSaveWoordenClick(); }); }
void TformVelkaro::btLearnClick() { runHandler([this] { m_logic.btLearnClick(); }); }
void TformVelkaro::cbSentenceStartsClick(bool checked)
{
    runHandler([this, checked] { m_logic.setSentenceStarts(checked); });
    // The box shows what the logic now holds (a failing save keeps the
    // option for this run).
    setCheckBoxChecked(CheckBox::cbSentenceStarts, m_logic.state().sentenceStarts);
}
void TformVelkaro::btReviewRiskyClick() { runHandler([this] { m_logic.btReviewRiskyClick(); }); }

void TformVelkaro::closeEvent(QCloseEvent *event)
{
    bool mayClose = false;
    // A failing save is shown and keeps the window open with its list.
    runHandler([&] { mayClose = m_logic.mayDropWordList(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void TformVelkaro::runHandler(const std::function<void()> &action)
{
    ++m_actionsRunning;
    m_logic.runHandler(action);
    --m_actionsRunning;
}

bool TformVelkaro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edZoek && event->type() == QEvent::FocusOut) {
        // The focus leaving for another window or a popup comes back to the
        // edit unchanged; only a move to another control of this window is
        // the edit being left.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QMainWindow::eventFilter(watched, event);
        // An action that hides the page ("Process" brings "Meta data" to the
        // front) takes the focus from the edit while it runs; its search
        // follows once that action has ended instead of running inside it.
        if (m_actionsRunning > 0)
            QMetaObject::invokeMethod(this, &TformVelkaro::btZoekClick, Qt::QueuedConnection);
        else
            btZoekClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Display elements

QLabel *TformVelkaro::labelFor(Label label) const
{
    switch (label) {
    case Label::laFooter1: return laFooter1;
    case Label::laFooter2: return laFooter2;
    case Label::laFooter3: return laFooter3;
    case Label::laFilenaam: return laFilenaam;
    case Label::laNumHLW: return laNumHLW;
    case Label::laIndex: return laIndex;
    }
    Q_UNREACHABLE();
}

QLineEdit *TformVelkaro::editFor(Edit edit) const
{
    switch (edit) {
    case Edit::edTitel: return edTitel;
    case Edit::edDescription: return edDescription;
    case Edit::edLeesDir: return edLeesDir;
    case Edit::edWoordfile: return edWoordfile;
    case Edit::edZoek: return edZoek;
    }
    Q_UNREACHABLE();
}

LineMemo *TformVelkaro::memoFor(Memo memo) const
{
    return memo == Memo::meVervang ? meVervang : meVervangen;
}

QWidget *TformVelkaro::pageFor(Page page) const
{
    switch (page) {
    case Page::tiSettings: return tiSettings;
    case Page::tiGetallen: return tiGetallen;
    case Page::TabItem2: return TabItem2;
    case Page::TabItem3: return TabItem3;
    case Page::tiBewerken: return tiBewerken;
    }
    Q_UNREACHABLE();
}

void TformVelkaro::setLabelText(Label label, const QString &text)
{
    labelFor(label)->setText(text);
}

QString TformVelkaro::editText(Edit edit) const
{
    return editFor(edit)->text();
}

void TformVelkaro::setEditText(Edit edit, const QString &text)
{
    editFor(edit)->setText(text);
}

void TformVelkaro::clearMemo(Memo memo)
{
    memoFor(memo)->clear();
}

void TformVelkaro::appendMemoLines(Memo memo, const QStringList &lines)
{
    // The memo keeps the list as it is and shows its beginning.
    memoFor(memo)->appendLines(lines);
}

void TformVelkaro::setListBoxContent(const QStringList &lines)
{
    // One model reset: the view drops its selection and draws once.
    lbHLWModel->setStringList(lines);
}

void TformVelkaro::setListBoxSelection(qsizetype index)
{
    QItemSelectionModel *selection = lbHLW->selectionModel();
    const QModelIndex item = lbHLWModel->index(int(index));
    if (!item.isValid()) {
        selection->clear();
        return;
    }
    if (selection->isSelected(item))
        return;
    selection->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    lbHLW->scrollTo(item);
}

void TformVelkaro::writeGridCell(int column, int row, const QString &text)
{
    QTableWidgetItem *cell = sgResultaat->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        sgResultaat->setItem(row, column, cell);
    }
    cell->setText(text);
}

void TformVelkaro::setMenuItemEnabled(MenuItem item, bool enabled)
{
    (item == MenuItem::miProcess ? miProcess : miSave)->setEnabled(enabled);
}

void TformVelkaro::setButtonEnabled(Button, bool enabled)
{
    btReviewRisky->setEnabled(enabled);
}

void TformVelkaro::setCheckBoxChecked(CheckBox, bool checked)
{
    const QSignalBlocker quiet(cbSentenceStarts);
    cbSentenceStarts->setChecked(checked);
}

void TformVelkaro::setActivePage(Page page)
{
    tcData->setCurrentWidget(pageFor(page));
}

void TformVelkaro::setWindowPosition(int left, int top)
{
    // The position asked for, moved only as far as keeps the window on the
    // screen where it would reach past the available area.
    QPoint position(left, top);
    const QRect area = availableArea();
    if (!area.isEmpty()) {
        position.setX(qMax(area.left(), qMin(left, area.right() + 1 - width())));
        position.setY(qMax(area.top(), qMin(top, area.bottom() + 1 - height())));
    }
    move(position);
}

void TformVelkaro::closeWindow()
{
    close();
}

// ---------------------------------------------------------------------------
// Dialogs

bool TformVelkaro::executeOpenDialog(const OpenDialogRequest &request, QString *fileName)
{
    // The desktop's own dialog where it offers one (Qt decides), Qt's
    // otherwise; the same for the other two dialogs.
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a missing file is accepted; reading it then fails.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(openFilters);
    dialog.selectNameFilter(openFilters.value(qBound(1, request.filterIndex, int(openFilters.size())) - 1));
    const QString startFolder = FileNames::dialogStartFolder(request.initialDir);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!request.fileName.isEmpty())
        showInNameBox(dialog, startFolder, request.fileName);
    if (!m_dialogs->runFileDialog(dialog, fileName))
        return false;
    // A name box holding "../b/journaal.ctm" comes back as ".../a/../b/...".
    *fileName = QDir::cleanPath(*fileName);
    return true;
}

bool TformVelkaro::executeSaveDialog(const QString &proposedName, QString *fileName)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The name proposed is the opened transcript's own: the dialog asks, as
    // the desktop's dialogs do, before an existing file is replaced.
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    return m_dialogs->runFileDialog(dialog, fileName);
}

bool TformVelkaro::selectDirectory(const QString &prompt, const QString &startDir, QString *directory)
{
    QFileDialog dialog(this, prompt);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString startFolder = FileNames::dialogStartFolder(startDir);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    directory->clear();
    return m_dialogs->runFileDialog(dialog, directory);
}

bool TformVelkaro::chooseCorrectedTranscripts(const QString &startDir, QStringList *fileNames)
{
    QFileDialog dialog(this, u"Corrected transcripts to learn from"_s);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({u"Corrected transcripts (*.txt *.ctm)"_s, u"All files (*)"_s});
    const QString startFolder = FileNames::dialogStartFolder(startDir);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!m_dialogs->runFilesDialog(dialog, fileNames))
        return false;
    for (QString &name : *fileNames)
        name = QDir::cleanPath(name);
    return true;
}

bool TformVelkaro::reviewLearning(LearnReview &review)
{
    LearnDialog dialog(review, this);
    return m_dialogs->runDialog(dialog);
}

bool TformVelkaro::reviewRiskyReplacements(RiskReview &review)
{
    RiskReviewDialog dialog(review, this);
    return m_dialogs->runDialog(dialog);
}

void TformVelkaro::showFailure(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, u"Error"_s, text, QMessageBox::Ok, this);
    // A file name may hold "<": the text is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    m_dialogs->runMessageBox(box);
}

UnsavedListAnswer TformVelkaro::askSaveWordList(const QString &fileName)
{
    QMessageBox box(QMessageBox::Warning, u"Velkaro"_s,
                    u"The capital-word list has changes that are not saved."_s,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(u"unsavedListQuestion"_s);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(fileName.isEmpty()
                               ? u"Save the list to a file before it is dropped?"_s
                               : u"Save them to %1 before the list is dropped?"_s.arg(fileName));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (m_dialogs->runQuestion(box)) {
    case QMessageBox::Save: return UnsavedListAnswer::Save;
    case QMessageBox::Discard: return UnsavedListAnswer::Discard;
    default: return UnsavedListAnswer::Cancel;
    }
}
