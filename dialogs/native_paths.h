// Paths in the libraries' messages as the system spells them. The libraries
// name a file as it was given to them, with Qt's forward slashes; a Windows
// user reads backslashes in every other program.
#pragma once

#include <QString>
#include <QStringList>

namespace t16 {

// The text with each of `paths` in it spelled with the system's separators.
// Only the paths are touched: a slash elsewhere in a message ("и/или") stays.
QString WithNativePaths(QString text, const QStringList& paths);

}  // namespace t16
