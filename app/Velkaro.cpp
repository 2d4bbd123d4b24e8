// The program entry: the application, its one window, the event loop.
#include "mainVelkaro.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Velkaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKARO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the capitals of your word list into CTM transcripts."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The transcript to open, as if chosen with Open (a desktop's "
                                                "double-click on a .ctm file). Of several, the first is opened "
                                                "and the footer names the others."),
                                 QStringLiteral("[FILE.ctm]"));
    {
        // --help and --version print and end before the window's application
        // exists, so they need no display. Anything else is left to the
        // parse below, after Qt has taken its own options (-platform ...).
        QCoreApplication plain(argc, argv);
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(help))
            parser.showHelp();
        if (parser.isSet(version))
            parser.showVersion();
        if (parser.isSet(QStringLiteral("help-all")))
            parser.process(plain);
    }

    QApplication application(argc, argv);
    // Lets the desktop match the window to velkaro.desktop and its icon.
    QApplication::setDesktopFileName(QStringLiteral("velkaro"));
    parser.process(application);

    TformVelkaro formVelkaro;
    QApplication::setWindowIcon(formVelkaro.windowIcon());
    formVelkaro.show();
    // After start-up and once the window stands, so a file that cannot be
    // read is reported over the window.
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        QTimer::singleShot(0, &formVelkaro, [&formVelkaro, files] { formVelkaro.openTranscripts(files); });
    // Closing the window ends the loop with 0; a list with unsaved changes
    // is asked about first.
    return QApplication::exec();
}
