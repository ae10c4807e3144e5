#include "app/app_settings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QStandardPaths>

#include "app/document.h"
#include "platform/file_read.h"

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

// The first family in the database's order that Qt draws fixed-pitch, by
// its own test of the font it would use; empty when there is none.
QString InstalledFixedPitchFamily() {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(system).fixedPitch()) return QFontInfo(system).family();
  for (const QString& family : QFontDatabase::families()) {
    const QFontInfo drawn{QFont(family)};
    if (drawn.fixedPitch() && drawn.family() == family) return family;
  }
  return {};
}

// The family a record is drawn with. "Courier" is the family every Windows
// installation has; where the system draws a fixed-pitch record's family in
// another, proportional one (a missing "Courier" resolved to a serif), an
// installed fixed-pitch family stands in, so that the editor stays
// monospaced everywhere. A family that is installed is drawn as chosen. Not
// an alias such as "monospace": the family the system really draws, which
// the font dialog finds in its list.
QString UsedFamily(const LogFont& record) {
  QFont wanted(record.lfFaceName);
  wanted.setStyleHint(QFont::TypeWriter);
  const QFontInfo drawn(wanted);
  if (drawn.family().isEmpty()) return record.lfFaceName;  // a platform without fonts draws nothing
  const bool substituted = drawn.family().compare(record.lfFaceName, Qt::CaseInsensitive) != 0;
  if (record.lfPitchAndFamily != kFixedPitch || !substituted || drawn.fixedPitch()) return drawn.family();
  const QString fixed = InstalledFixedPitchFamily();
  return fixed.isEmpty() ? drawn.family() : fixed;
}

QFont BaseFont(const LogFont& record) {
  QFont font(UsedFamily(record));
  if (record.lfPitchAndFamily == kFixedPitch) {
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
  }
  if (record.PointSize() > 0) font.setPointSize(record.PointSize());
  return font;
}

#ifdef Q_OS_WIN
// Proportional families that draw an interface whole, in order of choice.
constexpr const char* kInterfaceFamilies[] = {"Segoe UI", "Tahoma",          "MS Shell Dlg 2", "Microsoft Sans Serif",
                                              "Arial",    "Liberation Sans", "DejaVu Sans",    "Noto Sans"};

bool IsInterfaceFamily(const QString& family) {
  for (const char* known : kInterfaceFamilies) {
    if (family.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool IsInstalled(const QString& family) {
  return QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) == 0;
}
#endif

}  // namespace

void UseDrawableInterfaceFont() {
#ifdef Q_OS_WIN
  QFont font = QApplication::font();
  const QString drawn = QFontInfo(font).family();
  if (drawn.isEmpty() || drawn.compare(font.family(), Qt::CaseInsensitive) == 0 || IsInterfaceFamily(drawn)) return;
  for (const char* family : kInterfaceFamilies) {
    if (!IsInstalled(QLatin1String(family))) continue;
    font.setFamily(QLatin1String(family));
    QApplication::setFont(font);
    return;
  }
#endif
}

QString UnusableSettingsFile() {
#ifdef Q_OS_WIN
  return {};
#else
  const QString names[] = {QStringLiteral("/%1/%2.conf").arg(QString::fromLatin1(kOrganization),
                                                              QString::fromLatin1(kApplicationName)),
                           QStringLiteral("/%1.conf").arg(QString::fromLatin1(kOrganization))};
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
    for (const QString& name : names) {
      // Opened without waiting and refused before a byte is read.
      if (ReadFileWhole(PlatformPath(folder + name), 0).status == ReadStatus::kNotRegularFile) return folder + name;
    }
  }
  return {};
#endif
}

void KeepSettingsIn(const QString& folder) {
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
    QSettings::setPath(QSettings::NativeFormat, scope, folder);
    QSettings::setPath(QSettings::IniFormat, scope, folder);
  }
}

QString UnusableSettingsMessage(const QString& file) {
  return QStringLiteral("Файл настроек %1 не является обычным файлом.\n"
                        "Настройки в этом сеансе не будут ни прочитаны, ни сохранены.")
      .arg(file);
}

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
      .arg(UsedFamily(font))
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
