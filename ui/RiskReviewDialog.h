#pragma once

#include "RiskReview.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

// Shows the risky entries the last "Process" replaced: each entry with its
// hits and why it is risky, under it every occurrence with its line, time
// and neighbouring words. Unticking an entry or an occurrence is written
// into the review at once; the caller applies it after OK.
class RiskReviewDialog : public QDialog
{
    Q_OBJECT

public:
    RiskReviewDialog(RiskReview &review, QWidget *parent = nullptr);

private:
    void itemChanged(QTreeWidgetItem *item, int column);
    // Loads an entry's occurrences when it is first opened.
    void itemExpanded(QTreeWidgetItem *item);
    void addOccurrences(QTreeWidgetItem *item, const RiskReview::Entry &entry);
    // Shows the entries whose text holds `text`, case ignored.
    void filterEntries(const QString &text);
    void setShownTicked(bool ticked);

    RiskReview &m_review;
    QTreeWidget *m_tree = nullptr;
};
