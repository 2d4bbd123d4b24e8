// The program entry: the application, its one window, the event loop.
#include "mainVelkaro.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkaro"));
    QApplication::setApplicationVersion(QStringLiteral(VELKARO_VERSION));
    // Lets the desktop match the window to velkaro.desktop and its icon.
    QApplication::setDesktopFileName(QStringLiteral("velkaro"));

    TformVelkaro formVelkaro;
    QApplication::setWindowIcon(formVelkaro.windowIcon());
    formVelkaro.show();
    // Closing the window ends the loop with 0; nothing is asked or saved.
    return QApplication::exec();
}
