#include "app/document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "image/cp1251.h"
#include "dialogs/application_title.h"
#include "dialogs/dialogs.h"
#include "compiler/parser/driver.h"
#include "platform/file_identity.h"
#include "platform/file_read.h"
#include "platform/safe_write.h"

namespace t16 {

namespace {

// The ending after each line, and the lines joined by '\n'.
QByteArray Cp1251Bytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return QByteArray::fromStdString(Utf8ToCp1251(std::string_view(utf8.constData(), utf8.size())));
}

QByteArray EndingBytes(LineEnding ending) {
  switch (ending) {
    case LineEnding::Lf: return "\n";
    case LineEnding::Cr: return "\r";
    case LineEnding::CrLf: break;
  }
  return "\r\n";
}

}  // namespace

// One pass from the file's bytes to the editor's text: each line break
// becomes '\n' and its kind is noted, every other byte its character (all of
// Windows-1251 lies in one UTF-16 unit). A large file opens without an
// intermediate copy.
SourceText DecodeSource(const QByteArray& bytes) {
  SourceText source;
  source.text.resize(bytes.size());
  QChar* out = source.text.data();
  qsizetype n = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n') {
      source.endings.push_back(LineEnding::Lf);
    } else if (b == '\r') {
      const bool crlf = i + 1 < bytes.size() && bytes[i + 1] == '\n';
      source.endings.push_back(crlf ? LineEnding::CrLf : LineEnding::Cr);
      if (crlf) ++i;
    } else {
      out[n++] = QChar(static_cast<char16_t>(b < 0x80 ? b : kCp1251HighHalf[b - 0x80]));
      continue;
    }
    out[n++] = u'\n';
  }
  source.text.truncate(n);
  if (!source.endings.empty()) source.ending = source.endings.front();
  return source;
}

std::optional<UnencodableCharacter> FindUnencodable(const QString& text) {
  // The placeholder stands for a byte of the file and goes back as that
  // byte; '?' keeps the positions the same.
  QString checked = text;
  // Both characters are one UTF-16 unit, so a position found in checked is also valid in text.
  checked.replace(QChar(kUndefinedBytePlaceholder), u'?');
  const QByteArray utf8 = checked.toUtf8();
  const auto offset = FirstUnencodableUtf8(std::string_view(utf8.constData(), utf8.size()));
  if (!offset) return std::nullopt;
  // The offset counts UTF-8 bytes. For "аб\n中" it is 5: two bytes for each Cyrillic letter and one
  // for the break. One '\n' lies before it, so the line is 2.
  const QByteArray before = utf8.left(static_cast<qsizetype>(*offset));
  UnencodableCharacter found;
  found.line = static_cast<int>(before.count('\n')) + 1;
  // Decoding the prefix again turns the byte offset into a QString position: 5 bytes become 3
  // units in the example, and text.mid(3) starts at the character itself.
  const QString rest = text.mid(QString::fromUtf8(before).size());
  // A character beyond U+FFFF takes two units in a QString; half of the pair could not be shown or
  // given a code.
  found.character = rest.isEmpty() ? QString() : rest.left(rest.at(0).isHighSurrogate() ? 2 : 1);
  return found;
}

QString UnencodableMessage(const UnencodableCharacter& found) {
  // toUcs4 joins a surrogate pair into one code, so the message shows U+1F600 and not its two
  // halves. Shorter codes are padded to four digits.
  const char32_t code = found.character.isEmpty() ? 0 : found.character.toUcs4().value(0);
  return QStringLiteral("Символ «%1» (U+%2) в строке %3 нельзя записать в кодировке Windows-1251.\n"
                        "Файл не сохранен.")
      .arg(found.character, QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QChar('0')).toUpper())
      .arg(found.line);
}

// Works line by line: with ending CrLf and lineEndings {Cr, nullopt}, "a\nb\nc" becomes
// "a\rb\r\nc".
QByteArray EncodeSource(const QString& text, LineEnding ending,
                        const std::vector<std::optional<LineEnding>>& lineEndings) {
  QByteArray bytes;
  std::size_t line = 0;
  for (const QString& piece : text.split(u'\n')) {
    // The ending is written before every piece but the first, so the last line gets none. Text
    // that ends in '\n' has an empty last piece and so keeps its final break.
    if (line > 0) {
      const std::optional<LineEnding> own = line - 1 < lineEndings.size() ? lineEndings[line - 1] : std::nullopt;
      bytes += EndingBytes(own.value_or(ending));
    }
    const QStringList parts = piece.split(QChar(kUndefinedBytePlaceholder));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0) bytes += kUndefinedByte;
      bytes += Cp1251Bytes(parts[i]);
    }
    ++line;
  }
  return bytes;
}

bool IsReadOnlyFile(const QString& path) {
  const QFileInfo file(path);
  // A missing file is not read-only, so saving under a new name asks nothing.
  if (!file.exists()) return false;
  constexpr QFileDevice::Permissions kAnyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return !file.isWritable() || !(file.permissions() & kAnyWrite);
}

// out is assigned only on success; after a failure it holds what the caller had in it.
FileResult ReadFileBytes(const QString& path, QByteArray& out) {
  const ReadResult read = ReadFileWhole(PlatformPath(path), kMaxSourceFileBytes);
  switch (read.status) {
    case ReadStatus::kOk:
      out = QByteArray::fromStdString(read.bytes);
      return {true, true, QString()};
    case ReadStatus::kNotRegularFile: return {false, false, QStringLiteral("это не файл"), true};
    case ReadStatus::kTooLarge:
      return {false, true,
              QStringLiteral("Размер файла %1 байт, а открываются файлы не больше %2 МБ.")
                  .arg(QFileInfo(path).size())
                  .arg(kMaxSourceFileBytes / (1024 * 1024))};
    // One status covers several causes, so the file is asked again, existence first: a missing
    // file is not readable either and would be reported as a lack of rights.
    case ReadStatus::kCannotOpen:
      // The platform's own words are English; the application speaks Russian.
      if (!QFileInfo::exists(path)) return {false, false, QStringLiteral("Файл не найден.")};
      if (!QFileInfo(path).isReadable()) return {false, false, QStringLiteral("Нет прав на чтение файла.")};
      return {false, false, QString::fromLocal8Bit(read.error.c_str())};
    case ReadStatus::kReadError: break;
  }
  return {false, true, QString::fromLocal8Bit(read.error.c_str())};
}

FileResult ReadSourceFile(const QString& path, SourceText& out, QByteArray* bytes) {
  QByteArray read;
  const FileResult result = ReadFileBytes(path, read);
  if (!result.ok) return result;
  out = DecodeSource(read);
  // Moved only after DecodeSource has used the bytes. On failure neither out nor *bytes is
  // touched.
  if (bytes) *bytes = std::move(read);
  return result;
}

// The platform layer takes and gives file names and its messages in the
// system's own narrow form: the locale's bytes on POSIX, UTF-8 on Windows
// (where it speaks UTF-16 to the system).
std::string PlatformPath(const QString& path) {
#ifdef Q_OS_WIN
  return path.toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

namespace {

// The reverse of PlatformPath, for messages: the same two encodings, so the two functions must
// change together.
QString PlatformText(const std::string& text) {
#ifdef Q_OS_WIN
  return QString::fromStdString(text);
#else
  return QString::fromLocal8Bit(text.c_str());
#endif
}

// created is passed on as opened, and CanOnlyOverwrite relies on that to tell a save that never
// got its temporary from one that failed later.
FileResult FromWriteResult(const WriteResult& written) {
  // The platform's own words are English; the application speaks Russian.
  const QString error = written.notRegularFile ? QStringLiteral("это не файл") : PlatformText(written.error);
  return {written.ok, written.created, error, written.notRegularFile};
}

}  // namespace

FileResult WriteFileSafely(const QString& path, const QByteArray& bytes, ReadOnlyTarget readOnly) {
  // Not QSaveFile: it reports success when the disk fills up half-way.
  return FromWriteResult(WriteFileReplacing(PlatformPath(path), bytes.constData(),
                                            static_cast<std::size_t>(bytes.size()), readOnly));
}

FileResult CheckWritable(const QString& path) {
  return FromWriteResult(CheckReplaceable(PlatformPath(path)));
}

bool CanOnlyOverwrite(const QString& path, const FileResult& failed) {
  if (failed.ok || failed.opened || failed.notRegularFile) return false;
  const QFileInfo file(path);
  // Only a folder that refuses new files: a full disk also fails to create
  // the temporary, and writing the file itself there could cut it short.
  return file.isFile() && file.isWritable() && !QFileInfo(file.absolutePath()).isWritable();
}

FileResult OverwriteFile(const QString& path, const QByteArray& bytes) {
  return FromWriteResult(
      WriteFileInPlace(PlatformPath(path), bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void Document::RememberFileBytes(const QByteArray& bytes) {
  known_ = bytes;
  declined_.reset();
}

std::optional<QByteArray> Document::BytesOnDisk() const {
  if (path_.isEmpty()) return std::nullopt;
  QByteArray bytes;
  if (!ReadFileBytes(path_, bytes).ok) return std::nullopt;
  return bytes;
}

bool Document::ChangedOnDisk() const {
  const std::optional<QByteArray> disk = BytesOnDisk();
  return disk && *disk != known_;
}

bool Document::MatchesDisk() const {
  const std::optional<QByteArray> disk = BytesOnDisk();
  return disk && *disk == known_;
}

bool Document::ReloadToOffer() const {
  const std::optional<QByteArray> disk = BytesOnDisk();
  return disk && *disk != known_ && *disk != declined_;
}

void Document::DeclineReload() { declined_ = BytesOnDisk(); }

bool SameFile(const QString& a, const QString& b) {
  // The call inside goes to the overload for narrow paths, not back to this function.
  return !a.isEmpty() && !b.isEmpty() && SameFile(PlatformPath(a), PlatformPath(b));
}

bool Document::Save(const QString& path, const QString& text, const std::vector<std::optional<LineEnding>>& lineEndings,
                    Dialogs& dialogs, QWidget* owner) {
  const QString title = QString::fromUtf8(kApplicationTitle);
  if (const std::optional<UnencodableCharacter> found = FindUnencodable(text)) {
    dialogs.Message(owner, QStringLiteral("Ошибка"), UnencodableMessage(*found), BoxIcon::Warning, BoxButtons::Ok);
    return false;
  }
  // Another window or program saved the file since this one read it: its
  // work would be lost without a word.
  if (SameFile(path, path_) && ChangedOnDisk() &&
      dialogs.Message(owner, title, QStringLiteral("Файл изменен другой программой. Заменить его?"), BoxIcon::Warning,
                      BoxButtons::YesNo) != BoxAnswer::Yes) {
    return false;
  }
  const bool readOnly = IsReadOnlyFile(path);
  if (readOnly && dialogs.Message(owner, title, QStringLiteral("Файл только для чтения. Заменить?"), BoxIcon::Warning,
                                  BoxButtons::YesNo) != BoxAnswer::Yes) {
    return false;
  }
  const QByteArray bytes = EncodeSource(text, ending_, lineEndings);
  FileResult result = WriteFileSafely(path, bytes, readOnly ? ReadOnlyTarget::kReplace : ReadOnlyTarget::kRefuse);
  if (CanOnlyOverwrite(path, result)) {
    dialogs.Message(owner, title,
                    QStringLiteral("В папке %1 нельзя создать временный файл.\n"
                                   "Файл будет записан на место прежнего, без промежуточной копии.")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                    BoxIcon::Information, BoxButtons::Ok);
    result = OverwriteFile(path, bytes);
  }
  if (!result.ok) {
    dialogs.Message(owner, title,
                    SaveFailedText(path, result.error),
                    BoxIcon::Warning, BoxButtons::Ok);
    return false;
  }
  path_ = QFileInfo(path).absoluteFilePath();
  RememberFileBytes(bytes);
  return true;
}

QString Document::Title() const {
  return path_.isEmpty() ? QString::fromLatin1(kDocumentBaseName) : QFileInfo(path_).fileName();
}

}  // namespace t16
