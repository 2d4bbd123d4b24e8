#include "SpeedButton.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {
constexpr int textIndent = 6;
}

SpeedButton::SpeedButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    // Tab reaches it and Space presses it; a mouse press leaves the focus
    // where it was (so the search edit is not left by a click here).
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

QSize SpeedButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 * textIndent, 22};
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawPrimitive(QStyle::PE_PanelButtonCommand, option);
    const QRect textRect = rect().adjusted(textIndent, 0, -textIndent, 0);
    painter.drawItemText(textRect, Qt::AlignLeading | Qt::AlignVCenter, palette(), isEnabled(), text(),
                         QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
