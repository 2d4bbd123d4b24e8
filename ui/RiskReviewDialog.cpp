#include "RiskReviewDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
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
    bool allLoaded = true;
    for (const RiskReview::Entry &e : review.entries) {
        occurrences += e.hits;
        allLoaded = allLoaded && e.loaded;
    }
    auto *summary = new QLabel(
        u"The last Process replaced %1 risky %2 (%3 %4): names that the corrected transcripts learned from "
        "show mostly in lower case, or that are also ordinary words (once transcripts were learned from: "
        "ordinary words they write in lower case at least twice and capitalise in only one of them). Untick "
        "an entry, or single occurrences, to put those words back as they were; OK applies it to the "
        "transcript before you save, Cancel changes nothing."_s.arg(review.entries.size())
            .arg(review.entries.size() == 1 ? u"entry"_s : u"entries"_s)
            .arg(occurrences)
            .arg(occurrences == 1 ? u"line"_s : u"lines"_s));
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
    for (const RiskReview::Entry &e : review.entries) {
        auto *entry = new QTreeWidgetItem(m_tree);
        entry->setText(EntryColumn, e.entry);
        entry->setText(HitsColumn, QString::number(e.hits));
        entry->setTextAlignment(HitsColumn, Qt::AlignRight | Qt::AlignVCenter);
        entry->setText(TextColumn, e.reasons.join(u"; "_s));
        entry->setToolTip(TextColumn, e.reasons.join(u"\n"_s));
        entry->setCheckState(EntryColumn, e.ticked ? Qt::Checked : Qt::Unchecked);
        if (e.loaded)
            addOccurrences(entry, e);
        else
            entry->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    if (allLoaded && occurrences <= expandedOccurrences)
        m_tree->expandAll();
    connect(m_tree, &QTreeWidget::itemChanged, this, &RiskReviewDialog::itemChanged);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &RiskReviewDialog::itemExpanded);
    layout->addWidget(m_tree, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 520);
}

void RiskReviewDialog::addOccurrences(QTreeWidgetItem *item, const RiskReview::Entry &entry)
{
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(entry.occurrences.size()));
    for (const RiskReview::Occurrence &o : entry.occurrences) {
        auto *occurrence = new QTreeWidgetItem;
        occurrence->setText(EntryColumn, u"line %1"_s.arg(o.line + 1));
        occurrence->setText(TimeColumn, o.time);
        occurrence->setText(TextColumn, contextText(o));
        occurrence->setCheckState(EntryColumn, o.ticked ? Qt::Checked : Qt::Unchecked);
        occurrence->setDisabled(!entry.ticked);
        children.append(occurrence);
    }
    item->addChildren(children);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void RiskReviewDialog::itemExpanded(QTreeWidgetItem *item)
{
    const int e = m_tree->indexOfTopLevelItem(item);
    if (e < 0 || m_review.entries[size_t(e)].loaded)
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
        const int e = m_tree->indexOfTopLevelItem(parent);
        m_review.entries[size_t(e)].occurrences[size_t(parent->indexOfChild(item))].ticked = ticked;
        return;
    }
    const int e = m_tree->indexOfTopLevelItem(item);
    m_review.entries[size_t(e)].ticked = ticked;
    // An unticked entry puts all its occurrences back; their own ticks wait,
    // greyed, for the entry to be ticked again.
    for (int k = 0; k < item->childCount(); ++k)
        item->child(k)->setDisabled(!ticked);
}
