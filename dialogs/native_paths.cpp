/*
 * Runs one replace pass over the message per path, skipping empty ones, which would match
 * everywhere.
 */
#include "dialogs/native_paths.h"

#include <QDir>

namespace t16 {

QString WithNativePaths(QString text, const QStringList& paths) {
  for (const QString& path : paths) {
    if (!path.isEmpty()) text.replace(path, QDir::toNativeSeparators(path));
  }
  return text;
}

}  // namespace t16
