// The program entry: the application, its one window, the event loop.
#include "mainVelkaro.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkaro"));
    QApplication::setApplicationVersion(QStringLiteral(VELKARO_VERSION));
    // Lets the desktop match the window to velkaro.desktop and its icon.
    QApplication::setDesktopFileName(QStringLiteral("velkaro"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the capitals of your word list into CTM transcripts."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Transcripts to open, as if chosen with Open (a desktop's "
                                                "double-click on a .ctm file)."),
                                 QStringLiteral("[FILE.ctm...]"));
    parser.process(application);

    TformVelkaro formVelkaro;
    QApplication::setWindowIcon(formVelkaro.windowIcon());
    formVelkaro.show();
    // After start-up and once the window stands, so a file that cannot be
    // read is reported over the window.
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        QTimer::singleShot(0, &formVelkaro, [&formVelkaro, files] { formVelkaro.openTranscripts(files); });
    // Closing the window ends the loop with 0; nothing is asked or saved.
    return QApplication::exec();
}
