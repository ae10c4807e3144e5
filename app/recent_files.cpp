/*
 * Keeps the list in memory and writes all its slots back to the settings after each change, while
 * the menu names are worked out separately from whatever paths are passed in.
 */
#include "app/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

#include "app/app_settings.h"

namespace t16 {

void RecentFiles::Load() {
  QSettings stored;
  stored.beginGroup(QString::fromLatin1(kRecentFileSection));
  paths_.clear();
  for (int i = 1; i <= kRecentFileCount; ++i) {
    const QString path = stored.value(QStringLiteral("File%1").arg(i)).toString();
    // Empty slots are skipped, so gaps close up: File1 and File3 alone load as indexes 0 and 1.
    if (!path.isEmpty()) paths_.append(path);
  }
}

void RecentFiles::Add(const QString& path) {
  paths_.removeAll(path);
  paths_.prepend(path);
  while (paths_.size() > kRecentFileCount) paths_.removeLast();
  Store();
}

void RecentFiles::Remove(int index) {
  if (index < 0 || index >= paths_.size()) return;
  paths_.removeAt(index);
  Store();
}

void RecentFiles::Store() const {
  QSettings stored;
  stored.beginGroup(QString::fromLatin1(kRecentFileSection));
  for (int i = 0; i < kRecentFileCount; ++i) {
    const QString key = QStringLiteral("File%1").arg(i + 1);
    if (i < paths_.size()) {
      stored.setValue(key, paths_[i]);
    } else {
      // Clears the slots past the end; otherwise a removed path would come back at the next Load.
      stored.remove(key);
    }
  }
}

QStringList RecentFileNames(const QStringList& paths) {
  QStringList names;
  for (const QString& path : paths) {
    const QFileInfo file(path);
    // The count includes the path itself, so it takes a second match to exceed 1.
    const bool alike = std::count_if(paths.begin(), paths.end(), [&](const QString& other) {
                         return QFileInfo(other).fileName().compare(file.fileName(), Qt::CaseInsensitive) == 0;
                       }) > 1;
    QString name = alike ? QDir::toNativeSeparators(QFileInfo(file.path()).fileName() + u'/' + file.fileName())
                         : file.fileName();
    // A menu item never wider than a screen: the middle of a long name goes.
    constexpr int kLongestName = 60;
    // 29 characters, the ellipsis and the last 30 make exactly 60; the kept tail holds the
    // extension.
    if (name.size() > kLongestName) name = name.left(kLongestName / 2 - 1) + u'…' + name.right(kLongestName / 2);
    // A menu takes a single & as a shortcut mark. Doubling comes after the cut, so no pair is
    // split.
    names.append(name.replace(u'&', QStringLiteral("&&")));
  }
  return names;
}

}  // namespace t16
