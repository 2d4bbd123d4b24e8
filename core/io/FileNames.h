#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>

// File-name rules shared by the whole program. Names are used as given:
// a relative name is resolved against the current working directory, and
// nothing is expanded.
namespace FileNames {

inline constexpr QChar pathDelimiter = u'/';

// A file name's bytes as text and back, exactly. A Linux name is any bytes;
// the valid UTF-8 in it is read as such, and each byte that is not part of
// valid UTF-8 becomes one of the otherwise unused lone surrogates U+DC80 ..
// U+DCFF, which encodeName turns back into that byte. So "bad\xFF.ctm"
// opens that very file, not "bad\uFFFD.ctm", and two names that differ only
// in such a byte stay two names. Every name the program opens goes through
// encodeName; names that are valid UTF-8 come out as plain UTF-8. (A leading
// EF BB BF is part of a name, not a byte-order mark to drop, as
// QString::fromUtf8 would.)
QByteArray encodeName(const QString &name);
QString decodeName(QByteArrayView bytes);

// The command line decoded by decodeName, for names given there.
QStringList arguments(int argc, char *argv[]);

// True for an existing file that is not a directory; false for an empty name.
bool fileExists(const QString &name);

// True for an existing directory, a link to one included.
bool directoryExists(const QString &name);

// Appends the delimiter unless the text already ends with it; "" -> "/".
QString includeTrailingPathDelimiter(const QString &text);

// The name made absolute against the current working directory, as file
// messages show it; an empty name stays empty.
QString absoluteName(const QString &name);

// The user's configuration folder, empty when the platform has none.
QString homePath();

// The folder a file dialog opens in for a given initial directory: one
// trailing delimiter removed (not from "/" itself), and only when it names an
// existing folder; otherwise empty, meaning the dialog's own default.
QString dialogStartFolder(const QString &initialDir);

// Whether writing a result to `fileName` would put it where standard
// output goes, or into anything but a regular file (a device, a pipe): the
// rows must not go to standard output then, or they would end up inside
// the result; and such a result cannot be replaced whole at the end.
bool writesToAStream(const QString &fileName);
// Whether two descriptors are open on one file.
bool sameOpenFile(int a, int b);

} // namespace FileNames
