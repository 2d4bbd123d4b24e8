#pragma once

#include <QAbstractButton>

// The flat corner button of the Settings page: bold text at the leading edge,
// no icon, and it never takes the keyboard focus, so pressing it leaves the
// focus where the user had it.
class SpeedButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SpeedButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
