#pragma once

#include <QAbstractButton>

// The flat corner button of the Settings page: bold text at the leading edge,
// no icon. Tab gives it the keyboard focus, a mouse press never does, so
// clicking it leaves the focus where the user had it.
class SpeedButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SpeedButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
