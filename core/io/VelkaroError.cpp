/*
 * Builds the texts of errors and turns an escaped exception into the text shown to the user. The
 * factories fill in fixed sentences. On the way out, failureText() unrolls a nested chain into a
 * list, outermost first, and chooses from its two ends.
 */
#include "VelkaroError.h"

#include "FileNames.h"

#include <QStringList>

namespace {

// "Permission denied.\r\n" shrinks from 20 characters to 17; a text of nothing but stops and
// blanks becomes empty.
QString withoutTrailingStops(const QString &description)
{
    qsizetype end = description.size();
    while (end > 0) {
        const QChar c = description.at(end - 1);
        if (c != u'.' && c != u' ' && c != u'\r' && c != u'\n' && c != u'\t')
            break;
        --end;
    }
    return description.left(end);
}

} // namespace

// m_what is made from the member, as the parameter has been moved from by then; this needs
// m_message declared before m_what.
VelkaroError::VelkaroError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

VelkaroError VelkaroError::listIndexOutOfBounds(qsizetype index)
{
    return VelkaroError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

VelkaroError VelkaroError::cannotOpen(const QString &fileName, const QString &why)
{
    return VelkaroError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(FileNames::absoluteName(fileName), withoutTrailingStops(why)));
}

VelkaroError VelkaroError::cannotCreate(const QString &fileName, const QString &why)
{
    return VelkaroError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(FileNames::absoluteName(fileName), withoutTrailingStops(why)));
}

VelkaroError VelkaroError::streamWriteError()
{
    return VelkaroError(QStringLiteral("Stream write error"));
}

VelkaroError VelkaroError::notEnoughMemory(const QString &fileName)
{
    return VelkaroError(QStringLiteral("Not enough memory to read \"%1\"").arg(FileNames::absoluteName(fileName)));
}

namespace {

QString messageOf(const std::exception &e)
{
    // Taken as a QString, since what() holds UTF-8, which the local 8-bit decoding below could
    // misread.
    if (const auto *own = dynamic_cast<const VelkaroError *>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}

// Walks the nested chain from the outside in; returns the innermost message.
void collectMessages(const std::exception &e, QStringList &messages)
{
    messages.append(messageOf(e));
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception &inner) {
        collectMessages(inner, messages);
    } catch (...) {
        // The empty entry holds the innermost place, so that failureText() falls back to the
        // outermost message.
        messages.append(QString());
    }
}

} // namespace

QString withFullStop(const QString &message)
{
    // "(5)" stays as it is, since ")" is 41 and "." is 46; a final letter or digit sorts higher
    // and gets the stop.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

// The pointer must not be null: std::rethrow_exception requires an exception to throw.
QString failureText(std::exception_ptr error)
{
    QStringList messages;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        collectMessages(e, messages);
    } catch (...) {
        messages.append(QString());
    }
    // The list has at least one entry here, as both handlers append.
    const QString &innermost = messages.back();
    return withFullStop(innermost.isEmpty() ? messages.front() : innermost);
}
