// The recent-file list of the File menu, kept in the settings' "Recent File
// List" as "File1" (the most recent) to "File4".
#pragma once

#include <QString>
#include <QStringList>

namespace t16 {

class RecentFiles {
 public:
  // The list as the settings hold it.
  void Load();
  const QStringList& paths() const { return paths_; }
  bool isEmpty() const { return paths_.isEmpty(); }
  // To the top of the list, once; the settings follow at once.
  void Add(const QString& path);
  void Remove(int index);

 private:
  void Store() const;

  QStringList paths_;
};

// The recent-file menu's names: the file's name, with its folder's when two
// files of the list have the same name.
QStringList RecentFileNames(const QStringList& paths);

}  // namespace t16
