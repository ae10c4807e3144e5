#include "app/app_settings.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>

namespace t16 {

namespace {

constexpr int kDefaultPoints = 10;
constexpr int kMinPoints = 7;
constexpr int kMaxPoints = 30;
constexpr int kDefaultCharset = 204;  // Cyrillic
constexpr int kFixedPitch = 1;
constexpr int kBoldAbove = 400;
constexpr qsizetype kFaceNameLimit = 31;  // the face name field holds 32 with its terminator
const QString kDefaultFace = QStringLiteral("Courier");

struct FontKeys {
  const char* size;
  const char* name;
  const char* charset;
};
constexpr FontKeys kEditorKeys{"EditorFontSize", "EditorFontName", "EditorFontCharset"};
constexpr FontKeys kMessageKeys{"MsgFontSize", "MsgFontName", "MsgFontCharset"};
// Not in "Settings", whose seven values keep the layout of the panel's
// original tool, but beside the port the link remembers.
constexpr const char* kVerifyWriteKey = "Link/VerifyWrite";
constexpr const char* kLiveCheckKey = "Editor/LiveCheck";

LogFont ReadFont(const QSettings& settings, const FontKeys& keys) {
  LogFont font;
  font.lfHeight = -settings.value(keys.size, kDefaultPoints).toInt();
  if (font.lfHeight > -kMinPoints || font.lfHeight < -kMaxPoints) font.lfHeight = -kDefaultPoints;
  font.lfFaceName = settings.value(keys.name, kDefaultFace).toString().left(kFaceNameLimit);
  font.lfCharSet = settings.value(keys.charset, kDefaultCharset).toInt() & 0xFF;
  font.lfPitchAndFamily = kFixedPitch;
  return font;
}

void WriteFont(QSettings& settings, const FontKeys& keys, const LogFont& font) {
  settings.setValue(keys.name, font.lfFaceName);
  settings.setValue(keys.size, -font.lfHeight);
  settings.setValue(keys.charset, font.lfCharSet);
}

// "Courier" is the family every Windows installation has; where it is
// missing the system's own fixed-pitch family stands in for it, so that a
// fresh installation shows a monospaced editor everywhere.
QString ResolveFamily(const QString& face) {
  if (face.compare(kDefaultFace, Qt::CaseInsensitive) == 0 && !QFontDatabase::hasFamily(face)) {
    // The family the system really draws, not an alias such as "monospace",
    // so that the font dialog finds it in its list.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  }
  return face;
}

QFont BaseFont(const LogFont& record) {
  QFont font(ResolveFamily(record.lfFaceName));
  if (record.lfPitchAndFamily == kFixedPitch) {
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
  }
  if (record.PointSize() > 0) font.setPointSize(record.PointSize());
  return font;
}

}  // namespace

AppSettings ReadSettings(QSettings& settings) {
  settings.beginGroup(kSettingsSection);
  AppSettings values;
  values.editorFont = ReadFont(settings, kEditorKeys);
  values.messageFont = ReadFont(settings, kMessageKeys);
  values.openLastSaved = settings.value("OpenLastSaved", 0).toInt() != 0;
  settings.endGroup();
  values.verifyWrite = settings.value(kVerifyWriteKey, false).toBool();
  values.liveCheck = settings.value(kLiveCheckKey, true).toBool();
  return values;
}

void WriteSettings(QSettings& settings, const AppSettings& values) {
  settings.beginGroup(kSettingsSection);
  WriteFont(settings, kEditorKeys, values.editorFont);
  WriteFont(settings, kMessageKeys, values.messageFont);
  settings.setValue("OpenLastSaved", values.openLastSaved ? 1 : 0);
  settings.endGroup();
  settings.setValue(kVerifyWriteKey, values.verifyWrite);
  settings.setValue(kLiveCheckKey, values.liveCheck);
  settings.sync();
}

QString FontDescription(const LogFont& font) {
  return QStringLiteral("%1, %2%3")
      .arg(font.lfFaceName)
      .arg(font.PointSize())
      .arg(font.lfWeight > kBoldAbove ? QStringLiteral(", полужирный") : QString());
}

QFont ToQFont(const LogFont& record) {
  QFont font = BaseFont(record);
  if (record.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(qBound(1, record.lfWeight, 1000)));
  font.setItalic(record.lfItalic);
  font.setUnderline(record.lfUnderline);
  font.setStrikeOut(record.lfStrikeOut);
  return font;
}

QFont ToEditorQFont(const LogFont& record) {
  QFont font = BaseFont(record);
  font.setWeight(QFont::Normal);
  return font;
}

LogFont FromQFont(const QFont& font, const LogFont& base) {
  LogFont record = base;
  record.lfFaceName = font.family().left(kFaceNameLimit);
  record.lfHeight = -qRound(font.pointSizeF());
  record.lfWeight = font.weight();
  record.lfItalic = font.italic();
  record.lfUnderline = font.underline();
  record.lfStrikeOut = font.strikeOut();
  record.lfPitchAndFamily = QFontInfo(font).fixedPitch() ? kFixedPitch : 0;
  return record;
}

}  // namespace t16
