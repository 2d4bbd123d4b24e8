// The velkaro program's command line where no display can be reached: what
// only prints must print and end, as velkaro-cli's does.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsWithoutADisplay_data();
    void printsWithoutADisplay();
};

void TestAppEntry::printsWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("printed");
    QTest::addRow("--help") << u"--help"_s << u"Usage: "_s;
    QTest::addRow("-h") << u"-h"_s << u"Usage: "_s;
    QTest::addRow("--help-all") << u"--help-all"_s << u"Usage: "_s;
    QTest::addRow("--version") << u"--version"_s << u"Velkaro " VELKARO_VERSION "\n"_s;
    QTest::addRow("-v") << u"-v"_s << u"Velkaro " VELKARO_VERSION "\n"_s;
}

void TestAppEntry::printsWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, printed);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(VELKARO_APP), {option});
    // No time limit: a loaded machine may be slow to start Qt.
    QVERIFY(app.waitForFinished(-1));
    const QString out = QString::fromUtf8(app.readAllStandardOutput());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY2(out.startsWith(printed), qPrintable(out + QString::fromUtf8(app.readAllStandardError())));
    if (printed.startsWith(u"Usage"_s)) {
        QVERIFY(out.contains(u"--version"_s));
        QVERIFY(out.contains(u"FILE.ctm"_s));
    }
}

QTEST_GUILESS_MAIN(TestAppEntry)
#include "tst_appentry.moc"
