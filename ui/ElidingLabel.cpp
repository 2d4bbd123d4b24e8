/*
 * Draws a single line of text that gives way in the middle when the label is too narrow.
 * isElided() compares the text's width with the room, and both the painting and the tooltip follow
 * its answer, so the tooltip appears just when the drawing has left something out. text() itself
 * is not shortened.
 */
#include "ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidingLabel::ElidingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

QSize ElidingLabel::minimumSizeHint() const
{
    // As tall as the text, as narrow as its first characters: the layout,
    // not the text, decides the width.
    const QSize full = QLabel::minimumSizeHint();
    const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("M\u2026M")) + margin() * 2
                       + contentsMargins().left() + contentsMargins().right();
    return {qMin(full.width(), narrow), full.height()};
}

bool ElidingLabel::isElided() const
{
    // Text with a line break is left to QLabel, as elision works on one line.
    return !text().contains(u'\n') && fontMetrics().horizontalAdvance(text()) > contentsRect().width() - margin() * 2;
}

bool ElidingLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled in both cases, so that QLabel does not process the tooltip event again.
        return true;
    }
    return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    // Drawn by the style, so a disabled label and a right-to-left layout look as in QLabel.
    style()->drawItemText(&painter, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}
