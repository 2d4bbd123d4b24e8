#pragma once

#include "Descriptor.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Follows a name to where a save must write, part by part as the kernel
// would, with the kernel's rules for shared sticky folders (/tmp) applied
// to every step: a link there is followed, and a file there written, only
// when it belongs to the user or to the folder's owner
// (fs.protected_symlinks and fs.protected_regular): anyone else may have
// planted it. The caller's streams (/dev/stdout, /dev/fd/N, /proc/self/fd/N,
// or a link to one) are told apart from files, so that they are written to
// as the descriptors they are.
class PathWalk
{
public:
    // Why a walk stopped: an errno, or one of our own reasons.
    struct Refusal
    {
        explicit Refusal(int error, QString reason = QString())
            : error(error)
            , reason(std::move(reason))
        {
        }
        int error;
        QString reason; // when not empty, shown instead of the errno's text
    };

    // Where a name leads: the caller's stream, or a name in a folder.
    struct Target
    {
        int stream = -1;
        Descriptor folder; // O_PATH
        QByteArray folderPath; // absolute, for messages
        QByteArray name;
        bool exists = false;
        struct stat status = {};
    };

    // Throws a Refusal.
    static Target resolve(const QByteArray &path);

    static QByteArray joined(const QByteArray &folder, const QByteArray &name);
};
