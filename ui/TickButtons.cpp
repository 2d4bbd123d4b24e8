#include "TickButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

QDialogButtonBox *tickButtons(QDialog *dialog, const QString &row, const std::function<void(bool ticked)> &setTicked)
{
    // The buttons go in as they stand, left to right: the box keeps Tab in
    // the order they were added, so OK and Cancel, added first, were never
    // reached from "Untick all".
    auto *buttons = new QDialogButtonBox;
    QPushButton *tickAll = buttons->addButton(u"Tick all"_s, QDialogButtonBox::ResetRole);
    QPushButton *untickAll = buttons->addButton(u"Untick all"_s, QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    tickAll->setObjectName(u"tickAll"_s);
    untickAll->setObjectName(u"untickAll"_s);
    tickAll->setToolTip(u"Ticks every %1 shown (those the filter lets through)"_s.arg(row));
    untickAll->setToolTip(u"Unticks every %1 shown (those the filter lets through)"_s.arg(row));
    QObject::connect(tickAll, &QPushButton::clicked, dialog, [setTicked] { setTicked(true); });
    QObject::connect(untickAll, &QPushButton::clicked, dialog, [setTicked] { setTicked(false); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
