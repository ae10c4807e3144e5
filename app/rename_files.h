// A rename that reaches included files: the window holds one document, so
// the other files the name stands in are rewritten on disk, each from the
// bytes the rename read, and put back by the undo of the rename's step.
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "knowledge/analysis.h"
#include "knowledge/queries.h"

class QWidget;

namespace t16 {

class Dialogs;

// One file to rewrite: what it should hold now, and what it is to hold.
struct FileRewrite {
  QString path;
  QByteArray expected;     // the bytes the window read or wrote
  QByteArray replacement;  // the bytes it writes
};

// The edits of every file but the open document (file 0), each applied to
// that file's bytes as the analysis read them. Only bytes inside lines are
// replaced, so the code page and each line's ending stay as they were.
std::vector<FileRewrite> IncludedFileRewrites(const knowledge::Analysis& analysis,
                                              const std::vector<knowledge::Edit>& edits);

// The same files the other way: from the replacement back to the expected.
std::vector<FileRewrite> Reversed(std::vector<FileRewrite> rewrites);

// One line per edit for the preview: "FILE(LINE): before → after", the
// open document named as its window is.
QStringList RenameChanges(const knowledge::Analysis& analysis, const std::vector<knowledge::Edit>& edits,
                          const QString& documentName);

// Writes every file: one that holds other bytes than expected (another
// program saved it) is asked first, and a No writes nothing. A write that
// fails is shown and the files written before it are put back. True when
// all were written.
bool WriteRewrites(const std::vector<FileRewrite>& rewrites, Dialogs& dialogs, QWidget* owner);

}  // namespace t16
