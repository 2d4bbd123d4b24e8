#include "MenuBarStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

constexpr int iconTextGap = 4;

const QStyleOptionMenuItem *itemWithIconAndText(const QStyleOption *option)
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (item && !item->icon.isNull() && !item->text.isEmpty())
        return item;
    return nullptr;
}

} // namespace

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const QStyleOptionMenuItem *item = element == CE_MenuBarItem ? itemWithIconAndText(option) : nullptr;
    if (!item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    // The base style draws the item's background (hover, pressed) only.
    QStyleOptionMenuItem background = *item;
    background.text.clear();
    background.icon = QIcon();
    QProxyStyle::drawControl(element, &background, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const int extent = pixelMetric(PM_SmallIconSize, option, widget);
    const int contentWidth = extent + iconTextGap + item->fontMetrics.horizontalAdvance(item->text);
    const QRect content = QStyle::alignedRect(item->direction, Qt::AlignCenter,
                                              QSize(contentWidth, item->rect.height()), item->rect);

    const QPixmap pixmap = item->icon.pixmap(QSize(extent, extent), painter->device()->devicePixelRatio(),
                                             enabled ? QIcon::Normal : QIcon::Disabled);
    const QRect iconRect = QStyle::alignedRect(item->direction, Qt::AlignLeading | Qt::AlignVCenter,
                                               QSize(extent, extent), content);
    drawItemPixmap(painter, iconRect, Qt::AlignCenter, pixmap);

    const QRect textRect = content.adjusted(extent + iconTextGap, 0, 0, 0);
    const bool highlighted = enabled && (item->state & (State_Selected | State_Sunken)) == (State_Selected | State_Sunken);
    drawItemText(painter, QStyle::visualRect(item->direction, content, textRect), Qt::AlignLeading | Qt::AlignVCenter,
                 item->palette, enabled, item->text, highlighted ? QPalette::HighlightedText : QPalette::ButtonText);
}

QSize MenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                     const QWidget *widget) const
{
    const QStyleOptionMenuItem *item = type == CT_MenuBarItem ? itemWithIconAndText(option) : nullptr;
    if (!item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const int extent = pixelMetric(PM_SmallIconSize, option, widget);
    const QSize content(extent + iconTextGap + item->fontMetrics.horizontalAdvance(item->text),
                        qMax(extent, item->fontMetrics.height()));
    return QProxyStyle::sizeFromContents(type, option, content, widget);
}
