/*
 * Supplies the display's shared cell bounds check and the default behaviour a display gets when it
 * does not override the optional calls.
 */
#include "IVelkaroDisplay.h"

#include "VelkaroError.h"
#include "SortedWordList.h"

void IVelkaroDisplay::setGridCell(int column, int row, const QString &text)
{
    // Column goes first, so column 2 with row 10 reports only the column, and writeGridCell never
    // runs.
    if (column < 0 || column >= gridColumns)
        throw VelkaroError(QStringLiteral("Column index, %1, out of bounds").arg(column));
    if (row < 0 || row >= gridRows)
        throw VelkaroError(QStringLiteral("Row index, %1, out of bounds").arg(row));
    writeGridCell(column, row, text);
}

void IVelkaroDisplay::setListBoxWords(const SortedWordList &list)
{
    setListBoxContent(list.entries());
}

UnsavedListAnswer IVelkaroDisplay::askSaveWordList(const QString &)
{
    return UnsavedListAnswer::Discard;
}

void IVelkaroDisplay::setCheckBoxChecked(CheckBox, bool)
{
}
