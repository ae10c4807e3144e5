// The document: one source file of the configuration language. Files hold
// Windows-1251 text whatever the system's locale; the document remembers the
// file's line endings and writes them back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

class QWidget;

#include "platform/safe_write.h"

namespace t16 {

enum class LineEnding { CrLf, Lf, Cr };

// The text in the editor's form (lines separated by '\n') and the ending the
// file used. A file without any line break counts as CR LF, as a new one does:
// the files travel to Windows. A file may mix endings (pieces pasted from
// several editors); each line's own is kept, so that saving changes no byte
// of a line the user did not edit.
struct SourceText {
  QString text;
  LineEnding ending = LineEnding::CrLf;  // the first line's; new lines get it
  std::vector<LineEnding> endings;       // the one after each line, in order
};

// Byte 0x98 is the one Windows-1251 leaves undefined. It is shown as the
// replacement character and written back as the same byte.
inline constexpr char16_t kUndefinedBytePlaceholder = u'\uFFFD';
inline constexpr char kUndefinedByte = '\x98';

SourceText DecodeSource(const QByteArray& bytes);

// A character that Windows-1251 cannot hold, and its line (from 1).
struct UnencodableCharacter {
  QString character;
  int line = 0;
};
std::optional<UnencodableCharacter> FindUnencodable(const QString& text);
// The message that refuses such a save.
QString UnencodableMessage(const UnencodableCharacter& found);

// The file's bytes; the text must have passed FindUnencodable. Line i ends
// with lineEndings[i] where that is known, with ending elsewhere.
QByteArray EncodeSource(const QString& text, LineEnding ending,
                        const std::vector<std::optional<LineEnding>>& lineEndings = {});

struct FileResult {
  bool ok = false;
  bool opened = false;          // the file could be opened or created at all
  QString error;                // the system's reason when not ok
  bool notRegularFile = false;  // a folder, device or pipe: refused, left as it is
};

// No write permission for anybody, or none for this user: also root, who
// could write it, is asked first, as editors ask.
bool IsReadOnlyFile(const QString& path);

// The file's bytes as they are.
FileResult ReadFileBytes(const QString& path, QByteArray& out);
// Decoded; bytes, when given, gets the file's bytes as they were read.
FileResult ReadSourceFile(const QString& path, SourceText& out, QByteArray* bytes = nullptr);
// Through a temporary file in the same folder and a rename: a failed save
// leaves the file on disk as it was.
FileResult WriteFileSafely(const QString& path, const QByteArray& bytes,
                           ReadOnlyTarget readOnly = ReadOnlyTarget::kRefuse);
// What WriteFileSafely would refuse, asked before a job of minutes whose
// result it is to save; nothing is written.
FileResult CheckWritable(const QString& path);
// Whether a save that failed as `failed` may write into the file itself
// instead: the folder allows no new file, and the file may be written.
bool CanOnlyOverwrite(const QString& path, const FileResult& failed);
// Into the file itself, flushed to disk; a failure part-way is reported but
// leaves a mix of old and new, so the user is told before.
FileResult OverwriteFile(const QString& path, const QByteArray& bytes);

class Dialogs;

// The path as the platform's file calls take it.
std::string PlatformPath(const QString& path);

// Whether two paths name one file; false when either is empty or missing.
bool SameFile(const QString& a, const QString& b);

class Document {
 public:
  // Saves text as the file at path, by the rules every save keeps: a
  // character the code page cannot hold is refused; replacing bytes another
  // program saved since this document read them, or a read-only file, is
  // asked first; the file is replaced through a temporary, or, in a folder
  // that allows no new file, written in place after saying so. Failures are
  // shown. On success path is the document's file.
  bool Save(const QString& path, const QString& text, const std::vector<std::optional<LineEnding>>& lineEndings,
            Dialogs& dialogs, QWidget* owner);

  // The file's bytes as this window last read or wrote them: what tells its
  // own save from another program's (another window on the same file, an
  // editor, a copy from a colleague).
  void RememberFileBytes(const QByteArray& bytes);
  // The bytes the file holds now; nullopt when there is no file or it
  // cannot be read.
  std::optional<QByteArray> BytesOnDisk() const;
  // The file holds other bytes than this window last read or wrote.
  bool ChangedOnDisk() const;
  // The file holds exactly the bytes this window last read or wrote.
  bool MatchesDisk() const;
  // Changed on disk, and not to bytes the user already declined to reload:
  // one offer per change, not one per return to the window.
  bool ReloadToOffer() const;
  void DeclineReload();

  // Empty until the document is first saved.
  const QString& path() const { return path_; }
  LineEnding lineEnding() const { return ending_; }
  // "Config" for a new document, else the file's name.
  QString Title() const;

  void Reset() {
    path_.clear();
    ending_ = LineEnding::CrLf;
    known_.reset();
    declined_.reset();
  }
  void Assign(const QString& path, LineEnding ending) {
    path_ = path;
    ending_ = ending;
  }
  void SetPath(const QString& path) { path_ = path; }

 private:
  QString path_;
  LineEnding ending_ = LineEnding::CrLf;
  // Kept whole, not as digests: comparing them with the file costs less than
  // hashing its megabytes on every command, and a collision cannot hide a change.
  std::optional<QByteArray> known_;     // the bytes last read or written
  std::optional<QByteArray> declined_;  // the bytes the user would not reload
};

inline constexpr const char* kDocumentBaseName = "Config";
inline constexpr const char* kDocumentFilter = "Файлы конфигурации (*.t16)";
inline constexpr const char* kDocumentSuffix = "t16";

}  // namespace t16
