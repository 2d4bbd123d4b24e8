/*
 * Answers dialogs at once from stored names and records menu states, grid cells and failures,
 * which the caller reads back after the logic has run.
 */
#include "ConsoleDisplay.h"

#include <QCoreApplication>

#include <cstdio>

bool ConsoleDisplay::isEnabled(MenuItem item) const
{
    // Any item other than miProcess shares m_saveEnabled, here and in the setter.
    return item == MenuItem::miProcess ? m_processEnabled : m_saveEnabled;
}

void ConsoleDisplay::setMenuItemEnabled(MenuItem item, bool enabled)
{
    (item == MenuItem::miProcess ? m_processEnabled : m_saveEnabled) = enabled;
}

bool ConsoleDisplay::executeOpenDialog(const OpenDialogRequest &, QString *fileName)
{
    *fileName = m_openAnswer;
    return true;
}

bool ConsoleDisplay::executeSaveDialog(const QString &, QString *fileName)
{
    *fileName = m_saveAnswer;
    return true;
}

bool ConsoleDisplay::selectDirectory(const QString &, const QString &, QString *directory)
{
    // No directory can be chosen: the caller gets false and an empty name.
    directory->clear();
    return false;
}

void ConsoleDisplay::showFailure(const QString &text)
{
    // Nothing clears this, so one failure marks the display for good.
    m_failed = true;
    std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

void ConsoleDisplay::writeGridCell(int column, int row, const QString &text)
{
    m_grid[row][column] = text;
}
