#pragma once

#include "RecordingDisplay.h"
#include "TestFixture.h"
#include "VelkaroLogic.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// What the tests of the window's logic share: the logic driven through a
// RecordingDisplay that plays the user's dialogs, and a temporary folder
// for the files the user picks. A test class derives from it, calls
// startLogic() from init() and stopLogic() from cleanup().
class LogicTest : public QObject
{
    Q_OBJECT

protected:
    // A new window, without the system's word list of ordinary words,
    // which differs from machine to machine.
    void startLogic();
    // Checks what every test must leave: no failure shown and no scripted
    // answer unused; then drops the window and the folder.
    void stopLogic();
    // A new window over the same folder, as after closing and starting the
    // program again.
    void restartLogic();

    // The user opens `content` as the transcript and processes it.
    void open(const QByteArray &content, const QString &name = QStringLiteral("t.ctm"));
    void process();
    QStringList ctmLines() const { return m_logic->session().deCTM().lines().entries(); }

    std::unique_ptr<TempFolder> m_dir;
    std::unique_ptr<RecordingDisplay> m_display;
    std::unique_ptr<VelkaroLogic> m_logic;
};
