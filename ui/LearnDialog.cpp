/*
 * Lets the user go through the changes proposed by a review and choose which to keep. A table
 * model reads and writes the caller's review directly, and a proxy between it and the view filters
 * and sorts, so a row of the view must be mapped back before it is used on the review. Ticks and
 * the word list option reach the review at once, also when the dialog is cancelled later, while
 * the folder for sentence starts is stored only on OK. The summary is built from the same review
 * and is refreshed when the option changes the number of rows.
 */
#include "LearnDialog.h"

#include "LearnReview.h"
#include "TickButtons.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// The review's shown items as rows; the word list's names come and go with
// the option, at the end, so the other rows keep their places.
class LearnChangesModel : public QAbstractTableModel
{
public:
    // The order here is the order on screen, and the dialog uses the same values for its filter
    // column and widths. ColumnCount must stay last, as it serves as the number of columns.
    enum Column { ChangeColumn, EntryColumn, CapitalisedColumn, LowerCaseColumn, NoteColumn, ColumnCount };

    explicit LearnChangesModel(LearnReview &review, QObject *parent)
        : QAbstractTableModel(parent)
        , m_review(review)
    {
    }

    // A model row is directly an index into the review's items, so the shown items must be the
    // first shownCount() of them. A valid parent gives 0 because the table is flat: its cells have
    // no children.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_review.shownCount());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case ChangeColumn: return u"Change"_s;
        case EntryColumn: return u"Entry"_s;
        case CapitalisedColumn: return u"Capitalised"_s;
        case LowerCaseColumn: return u"In lower case"_s;
        case NoteColumn: return u"Note"_s;
        }
        return {};
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const LearnReview::Item &item = m_review.items[size_t(index.row())];
        if (role == Qt::CheckStateRole && index.column() == ChangeColumn)
            return item.ticked ? Qt::Checked : Qt::Unchecked;
        // The two counts are set to the right, so that their digits line up.
        if (role == Qt::TextAlignmentRole && (index.column() == CapitalisedColumn || index.column() == LowerCaseColumn))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        // Both kinds of addition read "Add"; the note column tells a name of the word list from a
        // word learned from the transcripts.
        case ChangeColumn: return item.change == LearnReview::Change::Remove ? u"Remove"_s : u"Add"_s;
        case EntryColumn: return item.entry;
        // Numbers, so that a sorted column orders them as numbers.
        case CapitalisedColumn: return qlonglong(item.capitalised);
        case LowerCaseColumn: return qlonglong(item.lowerCase);
        case NoteColumn:
            switch (item.change) {
            case LearnReview::Change::Remove: return u"mostly in lower case"_s;
            case LearnReview::Change::Add: return u"mostly capitalised"_s;
            case LearnReview::Change::AddFromList: return u"a name of the word list"_s;
            }
        }
        return {};
    }

    // Called when the user clicks a check box, and by the dialog's Space key through the proxy.
    // Only the check state of the first column can change; anything else is refused with false.
    // The tick goes straight into the review, and dataChanged makes the proxy and the view take it
    // up.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole || index.column() != ChangeColumn)
            return false;
        m_review.items[size_t(index.row())].ticked = value.toInt() == Qt::Checked;
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    // Without the checkable flag the view would draw the box but not let a click change it.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == ChangeColumn)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // The option changes the number of rows, so the flag must change between the begin and end of
    // a reset: the proxy then drops its old row mapping and reads the model again. One reset also
    // spares a separate insertion or removal for thousands of names. The view loses its current
    // row and selection by it.
    void setUseDictionaryNames(bool use)
    {
        beginResetModel();
        m_review.useDictionaryNames = use;
        endResetModel();
    }

    // Takes rows of this model, not of the proxy. The ticks are all written first and announced
    // with one signal over the whole column, as a signal for each of thousands of rows would be
    // slow.
    void setTicked(const QList<int> &rows, bool ticked)
    {
        for (int row : rows)
            m_review.items[size_t(row)].ticked = ticked;
        // With no rows there is no last index to name, so nothing is announced.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, ChangeColumn), index(rowCount() - 1, ChangeColumn), {Qt::CheckStateRole});
    }

private:
    // Not owned: the review must outlive the model and the dialog.
    LearnReview &m_review;
};

// Builds the dialog from top to bottom: summary, filter, table, word list option, folder row and
// buttons. The review is kept by reference and must live as long as the dialog.
LearnDialog::LearnDialog(LearnReview &review, QWidget *parent)
    : QDialog(parent)
    , m_review(review)
{
    setObjectName(u"learnDialog"_s);
    setWindowTitle(u"Learn from corrected transcripts"_s);
    auto *layout = new QVBoxLayout(this);

    m_summary = new QLabel;
    m_summary->setObjectName(u"summary"_s);
    m_summary->setWordWrap(true);
    // File names go into this text, so characters such as < or & must be shown as they are and not
    // read as markup.
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);

    // Hundreds of rows: a filter on the entry, and sorting by any column
    // (a click on its header; unsorted, the rows keep the proposal's order).
    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(u"&Filter entries:"_s);
    m_filter = new QLineEdit;
    m_filter->setObjectName(u"filter"_s);
    m_filter->setClearButtonEnabled(true);
    // The buddy makes the label's Alt+F put the focus into the filter box.
    filterLabel->setBuddy(m_filter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    layout->addLayout(filterRow);

    m_model = new LearnChangesModel(review, this);
    m_shown = new QSortFilterProxyModel(this);
    m_shown->setSourceModel(m_model);
    m_shown->setFilterKeyColumn(LearnChangesModel::EntryColumn);
    m_shown->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The table is filtered anew with each character typed. The text is matched literally anywhere
    // in the entry, so a dot finds a dot and is not a pattern.
    connect(m_filter, &QLineEdit::textChanged, m_shown, &QSortFilterProxyModel::setFilterFixedString);

    m_changes = new QTableView;
    m_changes->setObjectName(u"changes"_s);
    m_changes->setModel(m_shown);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table for the controls below it; the arrow keys move
    // within it.
    m_changes->setTabKeyNavigation(false);
    // Sends the table's key presses through eventFilter() first, which handles Space.
    m_changes->installEventFilter(this);
    m_changes->verticalHeader()->hide();
    // One line height for all: the word list's names are some 20,000 rows.
    m_changes->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_changes->horizontalHeader()->setStretchLastSection(true);
    // Must come before sorting is switched on, as that sorts at once by the column of the
    // indicator. Column -1 stands for no sorting and leaves the rows in the review's order.
    m_changes->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_changes->setSortingEnabled(true);
    m_changes->setColumnWidth(LearnChangesModel::ChangeColumn, 100);
    m_changes->setColumnWidth(LearnChangesModel::EntryColumn, 220);
    m_changes->setColumnWidth(LearnChangesModel::CapitalisedColumn, 90);
    m_changes->setColumnWidth(LearnChangesModel::LowerCaseColumn, 100);
    layout->addWidget(m_changes, 1);

    m_useDictionaryNames = new QCheckBox;
    // Named as the user sees it: the word list.
    m_useDictionaryNames->setObjectName(u"useWordList"_s);
    // Counted over all items and not only the shown ones, so the number is right while the option
    // is off and the names are hidden.
    const qsizetype names = std::count_if(review.items.begin(), review.items.end(), [](const LearnReview::Item &i) {
        return i.change == LearnReview::Change::AddFromList;
    });
    // Three cases: a word list that can be used is named with its count, one with a problem leaves
    // a disabled box that gives the reason, and with neither the box is hidden.
    if (!review.dictionary.isEmpty()) {
        m_useDictionaryNames->setText(u"Also add the names of the word list %1 (%2 not yet in the list)"_s
                                   .arg(review.dictionary)
                                   .arg(names));
    } else if (!review.dictionaryProblem.isEmpty()) {
        m_useDictionaryNames->setText(u"The word list cannot be used: %1"_s.arg(review.dictionaryProblem));
        m_useDictionaryNames->setEnabled(false);
    } else {
        m_useDictionaryNames->hide();
    }
    // Set before the signal is connected, so that filling in the stored choice does not reset the
    // model.
    m_useDictionaryNames->setChecked(review.useDictionaryNames);
    // The model goes first, because showSummary() counts the rows that the option has just added
    // or taken away.
    connect(m_useDictionaryNames, &QCheckBox::toggled, this, [this](bool on) {
        m_model->setUseDictionaryNames(on);
        showSummary();
    });
    layout->addWidget(m_useDictionaryNames);

    // Where sentences start is learned from the same corrected transcripts,
    // against what the recogniser wrote of them: its CTMs, one folder.
    auto *sentenceRow = new QHBoxLayout;
    auto *recognisedLabel = new QLabel(u"Also learn sentence starts from the recogniser's &CTMs in:"_s);
    m_recognised = new QLineEdit(review.recognisedFolder);
    m_recognised->setObjectName(u"recognisedFolder"_s);
    m_recognised->setPlaceholderText(u"folder with NAME.ctm for each corrected NAME (empty: no sentence model)"_s);
    m_recognised->setToolTip(u"The model is saved beside the settings file and used by \"Capitals at sentence "
                             "starts\" on the Settings page"_s);
    recognisedLabel->setBuddy(m_recognised);
    auto *browse = new QPushButton(u"Browse\u2026"_s);
    browse->setObjectName(u"browseRecognised"_s);
    // The folder dialog starts at the folder now in the box. Cancelling gives an empty string,
    // which leaves the box as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, u"The recogniser's CTMs"_s,
                                                                 m_recognised->text());
        if (!folder.isEmpty())
            m_recognised->setText(folder);
    });
    sentenceRow->addWidget(recognisedLabel);
    sentenceRow->addWidget(m_recognised, 1);
    sentenceRow->addWidget(browse);
    layout->addLayout(sentenceRow);

    QDialogButtonBox *buttons = tickButtons(this, u"row"_s, [this](bool ticked) { setAllTicked(ticked); });
    // The folder must be in the review before accept(), which ends the dialog and lets the caller
    // go on with the review. Spaces around a pasted path are cut off, and a box with only spaces
    // counts as empty.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_review.recognisedFolder = m_recognised->text().trimmed();
        accept();
    });
    layout->addWidget(buttons);

    showSummary();
    resize(780, 500);
}

// The widgets, the model and the proxy are children of the dialog and go with it.
LearnDialog::~LearnDialog() = default;

void LearnDialog::setAllTicked(bool ticked)
{
    // The rows shown: with a filter, "Untick all" unticks what it found.
    QList<int> rows;
    // The rows are mapped to model rows before any tick changes. If the filter leaves model rows
    // 3, 8 and 12, they are proxy rows 0, 1 and 2, and just these three items are set.
    rows.reserve(m_shown->rowCount());
    for (int row = 0; row < m_shown->rowCount(); ++row)
        rows.append(m_shown->mapToSource(m_shown->index(row, 0)).row());
    m_model->setTicked(rows, ticked);
}

bool LearnDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Space ticks or unticks the current row, whichever of its cells is
    // current (the view itself toggles only a current check-box cell).
    if (watched == m_changes && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // The current index belongs to the proxy, so the tick is read and written through the
        // proxy too, which maps it to the right item when the table is sorted or filtered.
        const QModelIndex current = m_changes->currentIndex();
        if (current.isValid()) {
            const QModelIndex box = current.siblingAtColumn(LearnChangesModel::ChangeColumn);
            const bool ticked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            m_shown->setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // Space ends here also without a current row. Passed on, it would let the view toggle a
        // current check-box cell a second time and so undo the change.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Counts the shown items only, so switching the word list's names on raises the number of
// additions. Ticks play no part: the numbers are what is proposed, not what is chosen.
void LearnDialog::showSummary()
{
    qsizetype additions = 0;
    qsizetype removals = 0;
    // The conditional picks which counter to raise; both kinds of addition go into the same one.
    for (qsizetype i = 0; i < m_review.shownCount(); ++i)
        ++(m_review.items[size_t(i)].change == LearnReview::Change::Remove ? removals : additions);
    QStringList files;
    for (const QString &file : std::as_const(m_review.files))
        files.append(QFileInfo(file).fileName());
    // Chooses the singular only for 1: "1 addition", but "0 additions" and "3 additions".
    auto count = [](qsizetype n, const QString &one, const QString &many) {
        return n == 1 ? u"1 "_s + one : QString::number(n) + u' ' + many;
    };
    // One file is named; many would push the table out of the dialog, so
    // their names go into the tooltip.
    const QString learnedFrom
        = files.size() == 1
              ? u"1 corrected transcript: %1"_s.arg(files.first())
              : count(files.size(), u"corrected transcript"_s, u"corrected transcripts"_s)
                    + u" (point here for their names)"_s;
    m_summary->setToolTip(files.join(u'\n'));
    // With 120 entries kept and 90 of them confirmed the text reads "90 entries of the list
    // confirmed, 30 not in the transcripts"; with none left over the second half is dropped.
    const qsizetype unseen = m_review.kept - m_review.confirmed;
    const QString confirmed
        = count(m_review.confirmed, u"entry"_s, u"entries"_s) + u" of the list confirmed"_s
          + (unseen > 0 ? u", %1 not in the transcripts"_s.arg(unseen) : QString());
    // All four texts go into one arg() call, which fills the places in a single pass. Chained
    // calls would take a %2 inside a file name for a place to fill.
    m_summary->setText(
        u"Learned from %1.\n%2 and %3 proposed (%4). The counts say how often the "
        "transcripts write the word with a capital and in lower case where the sentence does not force a "
        "capital. Untick what you do not want; OK changes the list in memory, which \"Save the Woordenfile\" "
        "saves."_s.arg(learnedFrom, count(additions, u"addition"_s, u"additions"_s),
                       count(removals, u"removal"_s, u"removals"_s), confirmed));
}
