#include "RiskReviewDialog.h"

#include "TickButtons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An entry's row says why it is risky where its occurrences' rows show
// their context: both are long texts, and the entry's row has no context.
enum Column { EntryColumn, HitsColumn, TimeColumn, TextColumn, ColumnCount };

// "met in [may → May] or may": the words around it as they now read.
QString contextText(const RiskReview::Occurrence &o)
{
    QStringList parts;
    if (!o.before.isEmpty())
        parts.append(o.before.join(u' '));
    parts.append(u"[%1 \u2192 %2]"_s.arg(o.original, o.replacement));
    if (!o.after.isEmpty())
        parts.append(o.after.join(u' '));
    return parts.join(u' ');
}

// Where an item's entry or occurrence lies in the review, and what a sorted
// column orders it by: the rows move when the user sorts.
constexpr int IndexRole = Qt::UserRole;
constexpr int SortRole = Qt::UserRole + 1;

class SortableItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : -1;
        // Unsorted: the review's own order, also for occurrences loaded later.
        if (column < 0)
            return data(EntryColumn, IndexRole).toLongLong() < other.data(EntryColumn, IndexRole).toLongLong();
        const QVariant mine = data(column, SortRole);
        const QVariant theirs = other.data(column, SortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return text(column).localeAwareCompare(other.text(column)) < 0;
    }
};

// Beyond this many occurrences the entries open collapsed, so the list
// starts with every entry in view.
constexpr qsizetype expandedOccurrences = 400;

} // namespace

RiskReviewDialog::RiskReviewDialog(RiskReview &review, QWidget *parent)
    : QDialog(parent)
    , m_review(review)
{
    setObjectName(u"riskReviewDialog"_s);
    setWindowTitle(u"Review risky replacements"_s);
    auto *layout = new QVBoxLayout(this);

    qsizetype occurrences = 0;
    qsizetype riskyEntries = 0;
    qsizetype sentenceStarts = 0;
    bool allLoaded = true;
    for (const RiskReview::Entry &e : review.entries) {
        if (e.sentenceStarts) {
            sentenceStarts += e.hits;
        } else {
            occurrences += e.hits;
            ++riskyEntries;
        }
        allLoaded = allLoaded && e.loaded;
    }
    auto plural = [](qsizetype n, const QString &one, const QString &many) {
        return QString::number(n) + u' ' + (n == 1 ? one : many);
    };
    QString outcome = u"The last Process replaced %1 (%2)"_s.arg(plural(riskyEntries, u"risky entry"_s,
                                                                           u"risky entries"_s),
                                                                    plural(occurrences, u"line"_s, u"lines"_s));
    // After an earlier review put lines back, what still stands replaced.
    const qsizetype stillLines = review.replacedLines();
    if (stillLines < occurrences) {
        outcome += u"; now replaced: %1 (%2), the rest put back"_s.arg(
            plural(review.replacedEntries(), u"entry"_s, u"entries"_s), plural(stillLines, u"line"_s, u"lines"_s));
    }
    if (riskyEntries > 0)
        outcome += u": names that the corrected transcripts learned from show mostly in lower case, or that are "
                   "also ordinary words (once transcripts were learned from: ordinary words they write in lower "
                   "case at least twice and capitalise in only one of them)."_s;
    else
        outcome = u"The last Process replaced no risky entry."_s;
    // The capitals at sentence starts are not the list's: their own line.
    if (sentenceStarts > 0)
        outcome += u" It also wrote %1 at sentence starts, listed last as \"%2\"."_s.arg(
            plural(sentenceStarts, u"capital"_s, u"capitals"_s), review.entries.back().entry);
    auto *summary = new QLabel(
        outcome
        + u" Untick an entry, or single occurrences, to put those words back as they were; OK applies it to "
          "the transcript before you save, Cancel changes nothing."_s);
    summary->setObjectName(u"summary"_s);
    summary->setWordWrap(true);
    layout->addWidget(summary);

    m_tree = new QTreeWidget;
    m_tree->setObjectName(u"riskyReplacements"_s);
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderLabels({u"Entry"_s, u"Hits"_s, u"Time"_s, u"Why risky; each occurrence in context"_s});
    m_tree->setUniformRowHeights(true);
    m_tree->setColumnWidth(EntryColumn, 170);
    m_tree->setColumnWidth(HitsColumn, 50);
    m_tree->setColumnWidth(TimeColumn, 70);
    for (size_t i = 0; i < review.entries.size(); ++i) {
        const RiskReview::Entry &e = review.entries[i];
        auto *entry = new SortableItem(m_tree);
        entry->setData(EntryColumn, IndexRole, qlonglong(i));
        entry->setText(EntryColumn, e.entry);
        entry->setText(HitsColumn, QString::number(e.hits));
        entry->setData(HitsColumn, SortRole, qlonglong(e.hits));
        entry->setTextAlignment(HitsColumn, Qt::AlignRight | Qt::AlignVCenter);
        entry->setText(TextColumn, e.reasons.join(u"; "_s));
        entry->setToolTip(TextColumn, e.reasons.join(u"\n"_s));
        entry->setCheckState(EntryColumn, e.ticked ? Qt::Checked : Qt::Unchecked);
        if (e.loaded)
            addOccurrences(entry, e);
        else
            entry->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    if (allLoaded && occurrences + sentenceStarts <= expandedOccurrences)
        m_tree->expandAll();
    // Sorting by a column's header; unsorted, the entries keep the order of
    // their first occurrence.
    m_tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_tree->setSortingEnabled(true);
    connect(m_tree, &QTreeWidget::itemChanged, this, &RiskReviewDialog::itemChanged);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &RiskReviewDialog::itemExpanded);

    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(u"&Filter entries:"_s);
    auto *filter = new QLineEdit;
    filter->setObjectName(u"filter"_s);
    filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(filter);
    connect(filter, &QLineEdit::textChanged, this, &RiskReviewDialog::filterEntries);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter, 1);
    layout->addLayout(filterRow);
    layout->addWidget(m_tree, 1);

    QDialogButtonBox *buttons = tickButtons(this, u"entry"_s, [this](bool ticked) { setShownTicked(ticked); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(900, 520);
}

void RiskReviewDialog::addOccurrences(QTreeWidgetItem *item, const RiskReview::Entry &entry)
{
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(entry.occurrences.size()));
    for (size_t k = 0; k < entry.occurrences.size(); ++k) {
        const RiskReview::Occurrence &o = entry.occurrences[k];
        auto *occurrence = new SortableItem;
        occurrence->setData(EntryColumn, IndexRole, qlonglong(k));
        occurrence->setData(EntryColumn, SortRole, qlonglong(o.line));
        occurrence->setText(EntryColumn, u"line %1"_s.arg(o.line + 1));
        occurrence->setText(TimeColumn, o.time);
        occurrence->setText(TextColumn, contextText(o));
        occurrence->setCheckState(EntryColumn, o.ticked ? Qt::Checked : Qt::Unchecked);
        occurrence->setDisabled(!entry.ticked);
        children.append(occurrence);
    }
    // Added unsorted, then sorted as the tree is: a sorting tree would
    // insert them one at a time.
    const bool sorting = m_tree->isSortingEnabled();
    m_tree->setSortingEnabled(false);
    item->addChildren(children);
    m_tree->setSortingEnabled(sorting);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void RiskReviewDialog::itemExpanded(QTreeWidgetItem *item)
{
    if (item->parent())
        return;
    const auto e = item->data(EntryColumn, IndexRole).toLongLong();
    if (m_review.entries[size_t(e)].loaded)
        return;
    m_review.load(size_t(e));
    const QSignalBlocker quiet(m_tree);
    addOccurrences(item, m_review.entries[size_t(e)]);
}

void RiskReviewDialog::itemChanged(QTreeWidgetItem *item, int column)
{
    if (column != EntryColumn)
        return;
    const bool ticked = item->checkState(EntryColumn) == Qt::Checked;
    if (QTreeWidgetItem *parent = item->parent()) {
        const auto e = parent->data(EntryColumn, IndexRole).toLongLong();
        m_review.entries[size_t(e)].occurrences[size_t(item->data(EntryColumn, IndexRole).toLongLong())].ticked
            = ticked;
        return;
    }
    const auto e = item->data(EntryColumn, IndexRole).toLongLong();
    m_review.entries[size_t(e)].ticked = ticked;
    // An unticked entry puts all its occurrences back; their own ticks wait,
    // greyed, for the entry to be ticked again.
    for (int k = 0; k < item->childCount(); ++k)
        item->child(k)->setDisabled(!ticked);
}

void RiskReviewDialog::filterEntries(const QString &text)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *entry = m_tree->topLevelItem(i);
        entry->setHidden(!entry->text(EntryColumn).contains(text, Qt::CaseInsensitive));
    }
}

void RiskReviewDialog::setShownTicked(bool ticked)
{
    // Each entry through itemChanged, which writes the review and greys
    // the occurrences.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *entry = m_tree->topLevelItem(i);
        if (!entry->isHidden())
            entry->setCheckState(EntryColumn, ticked ? Qt::Checked : Qt::Unchecked);
    }
}
