/*
 * Builds and drops the logic, its recording display and the folder in dependency order, and plays
 * the user's open and process steps through runHandler.
 */
#include "LogicTest.h"

#include <QTest>

void LogicTest::startLogic()
{
    m_dir = std::make_unique<TempFolder>();
    restartLogic();
}

void LogicTest::restartLogic()
{
    // The logic is handed a reference to the display, so it goes before its display is replaced.
    m_logic.reset();
    m_display = std::make_unique<RecordingDisplay>();
    m_logic = std::make_unique<VelkaroLogic>(*m_display);
    m_logic->setDictionary(QString());
}

void LogicTest::stopLogic()
{
    if (m_display) {
        QCOMPARE(m_display->failures, QStringList());
        QVERIFY2(m_display->learnAnswers.isEmpty() && m_display->riskAnswers.isEmpty()
                     && m_display->correctedAnswers.isEmpty() && m_display->openAnswers.isEmpty(),
                 "scripted answers left unused");
    }
    m_logic.reset();
    m_display.reset();
    m_dir.reset();
}

void LogicTest::open(const QByteArray &content, const QString &name)
{
    // Queued first, since the dialog takes its answer during the handler.
    m_display->openAnswers.append(m_dir->write(name, content));
    QVERIFY(m_logic->runHandler([this] { m_logic->miOpenCTMClick(); }));
}

void LogicTest::process()
{
    QVERIFY(m_logic->runHandler([this] { m_logic->miProcessClick(); }));
}
