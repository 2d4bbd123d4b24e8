#include "SpeedButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int textIndent = 6;
}

SpeedButton::SpeedButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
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
}
