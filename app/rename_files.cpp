/*
 * Turns the edits of a rename into new contents for the included files, into before-and-after
 * lines to show, and into writes on disk. File index 0 stands for the document:
 * IncludedFileRewrites leaves it out, while RenameChanges lists it under the name it is given.
 * Each FileRewrite pairs the text that was analysed with its replacement; WriteRewrites checks the
 * first against the disk and writes the second, and Reversed makes the list that takes the change
 * back.
 */
#include "app/rename_files.h"

#include <map>

#include <QFileInfo>

#include "app/document.h"
#include "dialogs/application_title.h"
#include "dialogs/dialogs.h"
#include "image/cp1251.h"

namespace t16 {

namespace {

QString FileName(const knowledge::Analysis& analysis, std::size_t file) {
  return QFileInfo(QString::fromStdString(analysis.files[file])).fileName();
}

// For display only: the edits themselves work on the undecoded bytes, which their columns and
// lengths count.
QString Decoded(std::string_view bytes) { return QString::fromStdString(Cp1251ToUtf8(std::string(bytes))); }

// From the last edit of the file, so that the offsets before each stay put.
std::string Applied(const knowledge::Analysis& analysis, std::size_t file, const std::vector<const knowledge::Edit*>& edits) {
  std::string bytes = analysis.texts[file];
  // Relies on the edits standing in rising order of position without overlapping; the caller
  // passes them in the order it received them.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    const knowledge::Span& at = (*it)->at;
    const std::size_t start = analysis.lineStarts[file][static_cast<std::size_t>(at.line) - 1];
    bytes.replace(start + static_cast<std::size_t>(at.column), static_cast<std::size_t>(at.length), (*it)->text);
  }
  return bytes;
}

QByteArray Bytes(const std::string& bytes) { return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())); }

}  // namespace

std::vector<FileRewrite> IncludedFileRewrites(const knowledge::Analysis& analysis,
                                              const std::vector<knowledge::Edit>& edits) {
  // The pointers lead into edits and are used only within this call. The map is sorted, so the
  // rewrites come out by rising file index.
  std::map<std::size_t, std::vector<const knowledge::Edit*>> byFile;
  for (const knowledge::Edit& edit : edits) {
    if (edit.at.file != 0) byFile[edit.at.file].push_back(&edit);
  }
  std::vector<FileRewrite> rewrites;
  for (const auto& [file, fileEdits] : byFile) {
    rewrites.push_back({QString::fromStdString(analysis.files[file]), Bytes(analysis.texts[file]),
                        Bytes(Applied(analysis, file, fileEdits))});
  }
  return rewrites;
}

// Works on its own copy. After the swap the renamed text is the expected one, so writing the
// result also asks first when a file was changed after the rename.
std::vector<FileRewrite> Reversed(std::vector<FileRewrite> rewrites) {
  for (FileRewrite& rewrite : rewrites) std::swap(rewrite.expected, rewrite.replacement);
  return rewrites;
}

// One entry per edit, each applied alone to the original line: renaming a to b in "a = a" gives "b
// = a" and then "a = b", not "b = b".
QStringList RenameChanges(const knowledge::Analysis& analysis, const std::vector<knowledge::Edit>& edits,
                          const QString& documentName) {
  QStringList changes;
  for (const knowledge::Edit& edit : edits) {
    const std::string_view line = analysis.Line(edit.at.file, edit.at.line);
    std::string after(line);
    after.replace(static_cast<std::size_t>(edit.at.column), static_cast<std::size_t>(edit.at.length), edit.text);
    // The two texts go in through a single arg call, so a "%4" within the first is not taken for
    // the place of the second.
    changes << QStringLiteral("%1(%2): %3 → %4")
                   .arg(edit.at.file == 0 ? documentName : FileName(analysis, edit.at.file))
                   .arg(edit.at.line)
                   .arg(Decoded(line).trimmed(), Decoded(after).trimmed());
  }
  return changes;
}

// True when every file was written, and also for an empty list.
bool WriteRewrites(const std::vector<FileRewrite>& rewrites, Dialogs& dialogs, QWidget* owner) {
  const QString title = QString::fromUtf8(kApplicationTitle);
  // The questions a save asks, every one before any write: a No leaves all
  // the files as they are.
  std::vector<ReadOnlyTarget> modes;
  for (const FileRewrite& rewrite : rewrites) {
    const QString caption = QFileInfo(rewrite.path).fileName();
    const auto confirmed = [&](const QString& question) {
      return dialogs.Message(owner, caption, question, BoxIcon::Warning, BoxButtons::YesNo) == BoxAnswer::Yes;
    };
    QByteArray disk;
    const FileResult read = ReadFileBytes(rewrite.path, disk);
    if (!read.ok) {
      dialogs.Message(owner, title, SaveFailedText(rewrite.path, read.error), BoxIcon::Warning, BoxButtons::Ok);
      return false;
    }
    // The replacement was built from the analysed text, so a Yes here overwrites what the other
    // program changed.
    if (disk != rewrite.expected && !confirmed(QStringLiteral("Файл изменен другой программой. Заменить его?"))) {
      return false;
    }
    const bool readOnly = IsReadOnlyFile(rewrite.path);
    if (readOnly && !confirmed(QStringLiteral("Файл только для чтения. Заменить?"))) return false;
    // Keeps the answer for the second loop, where modes[i] belongs to rewrites[i]: only a file
    // whose replacement was agreed to is written with kReplace.
    modes.push_back(readOnly ? ReadOnlyTarget::kReplace : ReadOnlyTarget::kRefuse);
  }
  for (std::size_t i = 0; i < rewrites.size(); ++i) {
    const FileResult written = WriteFileSafely(rewrites[i].path, rewrites[i].replacement, modes[i]);
    if (written.ok) continue;
    dialogs.Message(owner, title, SaveFailedText(rewrites[i].path, written.error), BoxIcon::Warning, BoxButtons::Ok);
    // A failed replacement left its file as it was; the ones before it go back.
    for (std::size_t j = 0; j < i; ++j) WriteFileSafely(rewrites[j].path, rewrites[j].expected, modes[j]);
    return false;
  }
  return true;
}

}  // namespace t16
