#pragma once

#include <QDialog>

struct LearnReview;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class LearnChangesModel;

// Shows what learning from corrected transcripts proposes: one checkable
// row per change with its counts, all ticked, and the option to take the
// word list's names too (off). The ticks and the option are written into
// the review as the user sets them; the caller applies them after OK.
class LearnDialog : public QDialog
{
    Q_OBJECT

public:
    LearnDialog(LearnReview &review, QWidget *parent = nullptr);
    ~LearnDialog() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setAllTicked(bool ticked);
    void showSummary();

    LearnReview &m_review;
    LearnChangesModel *m_model = nullptr;
    QSortFilterProxyModel *m_shown = nullptr;
    QLineEdit *m_filter = nullptr;
    QLabel *m_summary = nullptr;
    QCheckBox *m_useDictionaryNames = nullptr;
    QLineEdit *m_recognised = nullptr;
    QTableView *m_changes = nullptr;
};
