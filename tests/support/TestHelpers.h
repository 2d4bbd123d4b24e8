#pragma once

#include "LineFields.h"
#include "VelkaroError.h"

#include <QString>
#include <QStringList>

#include <functional>

// The message of the VelkaroError that `f` raises, or an empty text.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VelkaroError &e) {
        return e.message();
    }
    return QString();
}

// The fields that a line splits into, as strings.
inline QStringList fieldsOf(const QString &line)
{
    LineFields fields;
    fields.split(line);
    QStringList out;
    for (qsizetype i = 0; i < fields.count(); ++i)
        out.append(fields.at(i).toString());
    return out;
}
