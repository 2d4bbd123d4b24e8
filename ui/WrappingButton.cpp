/*
 * Measures a button's label wrapped to a given width and paints it wrapped too; heightForWidth()
 * and paintEvent() share textFlags(), so both break lines by the same rule.
 */
#include "WrappingButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

WrappingButton::WrappingButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    // Not Fixed: a fixed height would be the one-line hint, before the
    // layout knows the width. The stretch below takes any room to spare.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QMargins WrappingButton::textMargins() const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this);
    return {frame + margin / 2, frame + 1, frame + margin / 2, frame + 1};
}

int WrappingButton::heightForWidth(int width) const
{
    const QMargins m = textMargins();
    // The height of 10000 leaves room for many lines, and qMax keeps the width positive when the
    // margins exceed the button.
    const QRect room(0, 0, qMax(1, width - m.left() - m.right()), 10000);
    const int textHeight = fontMetrics().boundingRect(room, textFlags(), text()).height();
    // With a frame of 1, a 14-pixel line gives 14 + 2 + 2 + 4 = 22, and two lines of 28 give 36.
    return qMax(lineHeight, textHeight + m.top() + m.bottom() + 4);
}

QSize WrappingButton::sizeHint() const
{
    const QSize hint = QPushButton::sizeHint();
    // Only the height follows the current width; the hinted width stays the base class's.
    return {hint.width(), heightForWidth(width() > 0 ? width() : hint.width())};
}

QSize WrappingButton::minimumSizeHint() const
{
    // Narrower than its text is what it is for.
    return {fontMetrics().horizontalAdvance(QLatin1Char('M')) * 4, lineHeight};
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    // Cleared so that the style draws the button without its own unwrapped label; the copy above
    // is painted afterwards.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(contents, textFlags(), palette(), isEnabled(), label, QPalette::ButtonText);
}
