#include "document.h"

#include <QFile>
#include <QFileInfo>

#include "cp1251.h"
#include "safe_write.h"

namespace t16 {

namespace {

// The ending after each line, and the lines joined by '\n'.
std::vector<LineEnding> SplitEndings(const QByteArray& bytes, QByteArray& lines) {
  std::vector<LineEnding> endings;
  lines.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      endings.push_back(LineEnding::Lf);
    } else if (bytes[i] == '\r') {
      const bool crlf = i + 1 < bytes.size() && bytes[i + 1] == '\n';
      endings.push_back(crlf ? LineEnding::CrLf : LineEnding::Cr);
      if (crlf) ++i;
    } else {
      lines.append(bytes[i]);
      continue;
    }
    lines.append('\n');
  }
  return endings;
}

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

SourceText DecodeSource(const QByteArray& bytes) {
  SourceText source;
  QByteArray lines;
  source.endings = SplitEndings(bytes, lines);
  if (!source.endings.empty()) source.ending = source.endings.front();
  source.text = QString::fromStdString(Cp1251ToUtf8(std::string_view(lines.constData(), lines.size())));
  return source;
}

std::optional<UnencodableCharacter> FindUnencodable(const QString& text) {
  // The placeholder stands for a byte of the file and goes back as that
  // byte; '?' keeps the positions the same.
  QString checked = text;
  checked.replace(QChar(kUndefinedBytePlaceholder), u'?');
  const QByteArray utf8 = checked.toUtf8();
  const auto offset = FirstUnencodableUtf8(std::string_view(utf8.constData(), utf8.size()));
  if (!offset) return std::nullopt;
  const QByteArray before = utf8.left(static_cast<qsizetype>(*offset));
  UnencodableCharacter found;
  found.line = static_cast<int>(before.count('\n')) + 1;
  const QString rest = text.mid(QString::fromUtf8(before).size());
  found.character = rest.isEmpty() ? QString() : rest.left(rest.at(0).isHighSurrogate() ? 2 : 1);
  return found;
}

QString UnencodableMessage(const UnencodableCharacter& found) {
  const char32_t code = found.character.isEmpty() ? 0 : found.character.toUcs4().value(0);
  return QStringLiteral("Символ «%1» (U+%2) в строке %3 нельзя записать в кодировке Windows-1251.\n"
                        "Файл не сохранен.")
      .arg(found.character, QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QChar('0')).toUpper())
      .arg(found.line);
}

QByteArray EncodeSource(const QString& text, LineEnding ending,
                        const std::vector<std::optional<LineEnding>>& lineEndings) {
  QByteArray bytes;
  std::size_t line = 0;
  for (const QString& piece : text.split(u'\n')) {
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
  if (!file.exists()) return false;
  constexpr QFileDevice::Permissions kAnyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return !file.isWritable() || !(file.permissions() & kAnyWrite);
}

FileResult ReadSourceFile(const QString& path, SourceText& out) {
  // A pipe or a device would be read until it ends, which may be never.
  if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) return {false, false, QStringLiteral("это не файл")};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {false, false, file.errorString()};
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return {false, true, file.errorString()};
  out = DecodeSource(bytes);
  return {true, true, QString()};
}

namespace {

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

QString PlatformText(const std::string& text) {
#ifdef Q_OS_WIN
  return QString::fromStdString(text);
#else
  return QString::fromLocal8Bit(text.c_str());
#endif
}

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

QString Document::Title() const {
  return path_.isEmpty() ? QString::fromLatin1(kDocumentBaseName) : QFileInfo(path_).fileName();
}

}  // namespace t16
