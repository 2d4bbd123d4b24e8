// The program under a real X server, closed as a desktop closes it: a plain
// WM_DELETE_WINDOW message to its window (what a task bar, a pager,
// `wmctrl -c` or a window manager's close button send), with no window
// manager at all. Closing, however it is asked for, ends the program with
// exit status 0, also after modal dialogs have come and gone.
//
// Needs an X display ($DISPLAY; .ci/run starts Xvfb); without one the test
// is skipped, unless VELKARO_REQUIRE_X is set, when it fails.
#include "TestFixture.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QSize>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Found
{
    Window window = 0;
    QString title;
};

// Windows come and go while the test looks at them: a window that is gone
// by the time it is asked about is simply not one of the program's. (Xlib's
// own handler would end the test, and leave the program running.)
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

class TestWindowClose : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void closeEndsTheProgram_data();
    void closeEndsTheProgram();

private:
    // The mapped top-level window of `pid` titled `title`, waited for.
    Window waitForWindow(qint64 pid, const QString &title);
    bool waitForWindowGone(qint64 pid, const QString &title);
    QList<Found> mappedWindowsOf(qint64 pid);
    qint64 pidOf(Window window);
    QString titleOf(Window window);
    // The sizes of the icon the window gives the desktop (_NET_WM_ICON).
    QList<QSize> iconSizesOf(Window window);
    void sendDelete(Window window);
    void pressKey(KeySym key);

    Display *m_display = nullptr;
};

void TestWindowClose::initTestCase()
{
    XSetErrorHandler(ignoreXErrors);
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        if (qEnvironmentVariableIsSet("VELKARO_REQUIRE_X"))
            QFAIL("no X display, and VELKARO_REQUIRE_X is set");
        QSKIP("no X display: run under Xvfb (xvfb-run) to close the real window");
    }
}

void TestWindowClose::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

qint64 TestWindowClose::pidOf(Window window)
{
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    qint64 pid = -1;
    if (XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data)
            == Success
        && data && count == 1)
        pid = qint64(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

QString TestWindowClose::titleOf(Window window)
{
    const Atom nameAtom = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(m_display, window, nameAtom, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    return title;
}

QList<QSize> TestWindowClose::iconSizesOf(Window window)
{
    const Atom iconAtom = XInternAtom(m_display, "_NET_WM_ICON", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    QList<QSize> sizes;
    // Width, height, then that many pixels, for each size; Xlib hands
    // 32-bit items over as longs.
    if (XGetWindowProperty(m_display, window, iconAtom, 0, 1 << 22, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data)
            == Success
        && data && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i + 1 < count;) {
            const unsigned long width = items[i], height = items[i + 1];
            sizes.append(QSize(int(width), int(height)));
            i += 2 + width * height;
        }
    }
    if (data)
        XFree(data);
    return sizes;
}

QList<Found> TestWindowClose::mappedWindowsOf(qint64 pid)
{
    QList<Found> found;
    Window root, parent;
    Window *children = nullptr;
    unsigned int count = 0;
    XSync(m_display, False);
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (pidOf(children[i]) == pid)
            found.append({children[i], titleOf(children[i])});
    }
    if (children)
        XFree(children);
    return found;
}

Window TestWindowClose::waitForWindow(qint64 pid, const QString &title)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        for (const Found &f : mappedWindowsOf(pid))
            if (f.title == title)
                return f.window;
        QThread::msleep(50);
    }
    return 0;
}

bool TestWindowClose::waitForWindowGone(qint64 pid, const QString &title)
{
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const QList<Found> shown = mappedWindowsOf(pid);
        if (std::none_of(shown.begin(), shown.end(), [&](const Found &f) { return f.title == title; }))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void TestWindowClose::sendDelete(Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

void TestWindowClose::pressKey(KeySym key)
{
    const KeyCode code = XKeysymToKeycode(m_display, key);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XFlush(m_display);
    QThread::msleep(150);
}

void TestWindowClose::closeEndsTheProgram_data()
{
    QTest::addColumn<QByteArray>("settings");  // the settings file, if any
    QTest::addColumn<QStringList>("arguments");
    // Before the main window is closed: the modal dialogs to meet, in
    // order; each is closed as its own title bar's button would close it.
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("openDialogFirst"); // "Open" chosen by the keyboard

    QTest::addRow("no dialog") << QByteArray() << QStringList() << QStringList() << false;
    QTest::addRow("after the Error box of a failed start-up")
        << QByteArray("<invoer><waarden>") << QStringList() << QStringList{u"Error"_s} << false;
    QTest::addRow("after an Error box over the window")
        << QByteArray() << QStringList{u"missing.ctm"_s} << QStringList{u"Error"_s} << false;
    QTest::addRow("after the Open dialog, cancelled") << QByteArray() << QStringList() << QStringList{u"Open"_s}
                                                      << true;
}

void TestWindowClose::closeEndsTheProgram()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, openDialogFirst);

    TempFolder folder;
    if (!settings.isEmpty())
        folder.write(u"config/Velkaro/velkarosetting.xml"_s, settings);

    QProcess velkaro;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, folder.configHome());
    velkaro.setProcessEnvironment(environment);
    velkaro.setWorkingDirectory(folder.path());
    velkaro.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    velkaro.start(QStringLiteral(VELKARO_APP), arguments);
    QVERIFY(velkaro.waitForStarted());
    const qint64 pid = velkaro.processId();
    auto stop = qScopeGuard([&] {
        if (velkaro.state() != QProcess::NotRunning) {
            velkaro.kill();
            velkaro.waitForFinished();
        }
    });

    if (openDialogFirst) {
        QVERIFY(waitForWindow(pid, u"Velkaro"_s));
        QThread::msleep(300);
        // Alt gives the menu bar the keyboard on "Exit"; Right moves to "Open".
        pressKey(XK_Alt_L);
        pressKey(XK_Right);
        pressKey(XK_Return);
    }
    for (const QString &title : dialogs) {
        const Window dialog = waitForWindow(pid, title);
        QVERIFY2(dialog, qPrintable(u"no dialog \""_s + title + u'"'));
        sendDelete(dialog);
        QVERIFY2(waitForWindowGone(pid, title), qPrintable(u"the dialog \""_s + title + u"\" stayed"_s));
    }

    const Window main = waitForWindow(pid, u"Velkaro"_s);
    QVERIFY2(main, "the main window did not show");
    // A task bar or switcher of a high-resolution screen takes the largest.
    QTRY_VERIFY2(iconSizesOf(main).contains(QSize(256, 256)),
                 qPrintable(u"icon sizes given: %1"_s.arg(QDebug::toString(iconSizesOf(main)))));
    sendDelete(main);

    QVERIFY2(velkaro.waitForFinished(5000), "the program outlived its window");
    QCOMPARE(velkaro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(velkaro.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWindowClose)
#include "tst_windowclose.moc"
