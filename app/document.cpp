#include "document.h"

#include <QFile>
#include <QFileInfo>

#include "cp1251.h"
#include "safe_write.h"

namespace t16 {

namespace {

LineEnding DetectEnding(const QByteArray& bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') return LineEnding::Lf;
    if (bytes[i] == '\r') return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? LineEnding::CrLf : LineEnding::Cr;
  }
  return LineEnding::CrLf;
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
  source.ending = DetectEnding(bytes);
  QByteArray lines = bytes;
  lines.replace("\r\n", "\n");
  lines.replace('\r', '\n');
  source.text = QString::fromStdString(Cp1251ToUtf8(std::string_view(lines.constData(), lines.size())));
  return source;
}

std::optional<UnencodableCharacter> FindUnencodable(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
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

QByteArray EncodeSource(const QString& text, LineEnding ending) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray bytes = QByteArray::fromStdString(Utf8ToCp1251(std::string_view(utf8.constData(), utf8.size())));
  if (ending != LineEnding::Lf) bytes.replace('\n', EndingBytes(ending));
  return bytes;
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

FileResult FromWriteResult(const WriteResult& written) {
  // The platform's own words are English; the application speaks Russian.
  const QString error = written.notRegularFile ? QStringLiteral("это не файл") : QString::fromLocal8Bit(written.error.c_str());
  return {written.ok, written.created, error, written.notRegularFile};
}

}  // namespace

FileResult WriteFileSafely(const QString& path, const QByteArray& bytes) {
  // Not QSaveFile: it reports success when the disk fills up half-way.
  return FromWriteResult(
      WriteFileReplacing(QFile::encodeName(path).toStdString(), bytes.constData(), static_cast<std::size_t>(bytes.size())));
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
      WriteFileInPlace(QFile::encodeName(path).toStdString(), bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString Document::Title() const {
  return path_.isEmpty() ? QString::fromLatin1(kDocumentBaseName) : QFileInfo(path_).fileName();
}

}  // namespace t16
