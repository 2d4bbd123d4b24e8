#pragma once

#include <QProxyStyle>

class QStyleOptionMenuItem;

// Menu bar items that show their icon and their text side by side; the
// toolkit's own menu bar draws one or the other. The current item (the
// keyboard's, after Alt and the arrow keys, or the mouse's) is highlighted
// as a pressed one.
class MenuBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;

private:
    static int textWidth(const QStyleOptionMenuItem &item, const QWidget *widget);
};
