// The application's persistent settings: two font records and the
// open-last-saved switch, kept under "Virel" / "Settings", and the check of a
// write by reading, under "Link" with the rest of the link's settings.
#pragma once

#include <QFont>
#include <QString>

class QSettings;

namespace t16 {

// A font as the settings and the Options dialog hold it. The height is a
// character height in points with a negative sign; it becomes device units
// only when the font is applied.
struct LogFont {
  int lfHeight = 0;
  int lfWeight = 0;  // 0 any weight, 400 normal, 700 bold
  bool lfItalic = false;
  bool lfUnderline = false;
  bool lfStrikeOut = false;
  int lfCharSet = 0;
  int lfPitchAndFamily = 0;
  QString lfFaceName;

  int PointSize() const { return -lfHeight; }
  bool operator==(const LogFont&) const = default;
};

struct AppSettings {
  LogFont editorFont;
  LogFont messageFont;
  bool openLastSaved = false;
  // Read the image back after a write and compare it with what was sent.
  bool verifyWrite = false;
  // Check the text a short pause after typing, marking its mistakes.
  bool liveCheck = true;

  bool operator==(const AppSettings&) const = default;
};

inline constexpr const char* kOrganization = "Virel";
inline constexpr const char* kApplicationName = "t16-configurator";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr int kRecentFileCount = 4;

// Missing values take their defaults; a size outside 7 to 30 points gives 10.
AppSettings ReadSettings(QSettings& settings);
// All seven values of "Settings", in the order the Options dialog's OK
// writes them, then the link's.
void WriteSettings(QSettings& settings, const AppSettings& values);

// QSettings opens its files as it is created, with an open() that waits: a
// FIFO in the place of one would hold the application before its window
// shows. The first of its files (the application's and the organisation's,
// of the user and of the system) that exists but is not a regular file, or
// empty. Windows keeps the settings in the registry: always empty there.
QString UnusableSettingsFile();
// This run's settings go to `folder` instead, so that the file above is
// neither read nor replaced.
void KeepSettingsIn(const QString& folder);
// What the user is told when the settings are kept aside.
QString UnusableSettingsMessage(const QString& file);

// On Windows, where the system's interface font is missing and drawn in a
// stand-in that is none of the usual interface families (Wine without its
// own fonts draws "MS Shell Dlg" in a mathematical font, whose tall glyph
// boxes push a line edit's text out of its field), the application's font
// becomes the first of them that is installed, at the same size. Elsewhere
// and where the system's font is drawn as such, nothing changes.
void UseDrawableInterfaceFont();

// "Courier, 10" or "Courier, 10, полужирный", with the family the font is
// drawn with (another where the record's is missing, see ToQFont).
QString FontDescription(const LogFont& font);

// The whole record: face, size, weight, italic, underline, strike-out. The
// message pane uses it so.
QFont ToQFont(const LogFont& font);
// Face and size only, never bold: what the editor takes from its record.
QFont ToEditorQFont(const LogFont& font);
// What a font dialog returned, as a record; the character set is kept from
// base, as the font dialog does not choose one.
LogFont FromQFont(const QFont& font, const LogFont& base);

}  // namespace t16
