#pragma once

#include <QChar>
#include <QString>

// File-name rules shared by the whole program. Names are used as given:
// a relative name is resolved against the current working directory, and
// nothing is expanded.
namespace FileNames {

inline constexpr QChar pathDelimiter = u'/';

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

} // namespace FileNames
