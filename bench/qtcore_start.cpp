// The floor of any velkaro-cli run: a program that links QtCore, as
// velkaro-cli does, starts its application object and does nothing else.
// What velkaro-cli takes beyond it on a tiny file is its own.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
