#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Every failure of the program is raised as a VelkaroError carrying the text
// that the user will see. An error that wraps another is thrown with
// std::throw_with_nested; failureText() then picks the innermost message.
class VelkaroError : public std::exception
{
public:
    explicit VelkaroError(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

    // "List index out of bounds (5)": the message of every list read, replace
    // or delete outside 0 .. count-1.
    static VelkaroError listIndexOutOfBounds(qsizetype index);

    // The file messages. `why` is the system's description of the error; its
    // trailing blanks, line breaks and full stops go, so that it fits the
    // middle of a sentence. The name is shown made absolute.
    static VelkaroError cannotOpen(const QString &fileName, const QString &why);
    static VelkaroError cannotCreate(const QString &fileName, const QString &why);
    static VelkaroError streamWriteError();
    // A file that does not fit in the memory the process may have.
    static VelkaroError notEnoughMemory(const QString &fileName);

private:
    QString m_message;
    QByteArray m_what;
};

// The text of the failure display for an escaped error: the innermost
// non-empty message of a nested chain (else the outermost one), with a full
// stop appended when its last character sorts above "." -- so a message
// ending in a letter or quote gets one, "(5)" or "." does not.
QString failureText(std::exception_ptr error);

// The full-stop rule alone, for texts that did not come from an exception.
QString withFullStop(const QString &message);
