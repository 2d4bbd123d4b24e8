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

// The menu bar's current item: the one the keyboard stands on (Alt, then the
// arrow keys) or the mouse points at. It is only "selected", not pressed,
// since these items open no menu; several base styles (Fusion among them)
// draw their highlight only for a pressed item, which left the keyboard's
// item looking like all the others, so Alt then Enter ran an unseen "Exit".
// Whether the bar holds the keyboard focus cannot tell the two apart: without
// a window manager the window may take keys without being active.
bool isCurrentItem(const QStyleOptionMenuItem &item)
{
    return (item.state & QStyle::State_Selected) && (item.state & QStyle::State_Enabled);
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

    // The current item is drawn as the base style draws a pressed one.
    QStyleOptionMenuItem shown = *item;
    if (isCurrentItem(shown))
        shown.state |= State_Sunken;

    // The base style draws the item's background (hover, pressed) only.
    QStyleOptionMenuItem background = shown;
    background.text.clear();
    background.icon = QIcon();
    QProxyStyle::drawControl(element, &background, painter, widget);

    const bool enabled = shown.state & State_Enabled;
    const int extent = pixelMetric(PM_SmallIconSize, option, widget);
    const int contentWidth = extent + iconTextGap + textWidth(shown, widget);
    const QRect content = QStyle::alignedRect(shown.direction, Qt::AlignCenter,
                                              QSize(contentWidth, shown.rect.height()), shown.rect);

    const QPixmap pixmap = shown.icon.pixmap(QSize(extent, extent), painter->device()->devicePixelRatio(),
                                             enabled ? QIcon::Normal : QIcon::Disabled);
    const QRect iconRect = QStyle::alignedRect(shown.direction, Qt::AlignLeading | Qt::AlignVCenter,
                                               QSize(extent, extent), content);
    drawItemPixmap(painter, iconRect, Qt::AlignCenter, pixmap);

    // Mnemonics as the base style treats them: "&" marks the letter, which is
    // underlined only while the style asks for it (Alt held, on most styles).
    int flags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    if (!proxy()->styleHint(SH_UnderlineShortcut, &shown, widget))
        flags |= Qt::TextHideMnemonic;
    const QRect textRect = content.adjusted(extent + iconTextGap, 0, 0, 0);
    const bool highlighted = enabled && (shown.state & (State_Selected | State_Sunken)) == (State_Selected | State_Sunken);
    drawItemText(painter, QStyle::visualRect(shown.direction, content, textRect), flags, shown.palette, enabled,
                 shown.text, highlighted ? QPalette::HighlightedText : QPalette::ButtonText);
}

QSize MenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                     const QWidget *widget) const
{
    const QStyleOptionMenuItem *item = type == CT_MenuBarItem ? itemWithIconAndText(option) : nullptr;
    if (!item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const int extent = pixelMetric(PM_SmallIconSize, option, widget);
    const QSize content(extent + iconTextGap + textWidth(*item, widget),
                        qMax(extent, item->fontMetrics.height()));
    return QProxyStyle::sizeFromContents(type, option, content, widget);
}

int MenuBarStyle::textWidth(const QStyleOptionMenuItem &item, const QWidget *)
{
    // A mnemonic's "&" takes no room.
    return item.fontMetrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, item.text).width();
}
