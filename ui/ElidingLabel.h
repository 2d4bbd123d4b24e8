#pragma once

#include <QLabel>

// A one-line label for texts that may hold a long path: when the text is
// wider than the label it is drawn elided in the middle, the whole text in
// its tooltip, and its width never sets the window's minimum width. text()
// is the whole text as set.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text as set is wider than the room the label has.
    bool isElided() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
