// What the application's tests share: a settings scope of their own, answers
// for the dialog seam, a program to compile, a file the compiler cannot read,
// and files written as the user's would be.
#pragma once

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "image/cp1251.h"
#include "dialogs/dialogs.h"
#include "compiler/parser/driver.h"

namespace t16::test {

// Run before QApplication: the tests never read or write a user's settings,
// also when a test binary is started by hand.
inline void IsolateSettings() {
  static QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
#ifdef Q_OS_WIN
  // Windows keeps settings in the registry, one for all tests: an INI file
  // in the test's own folder takes its place.
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
#endif
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

struct RecordedBox {
  QString caption;
  QString text;
  BoxIcon icon;
  BoxButtons buttons;
};

class ScriptedDialogs : public Dialogs {
 public:
  BoxAnswer Message(QWidget*, const QString& caption, const QString& text, BoxIcon icon,
                    BoxButtons buttons) override {
    boxes.push_back({caption, text, icon, buttons});
    if (answers.empty()) {
      return buttons == BoxButtons::YesNoCancel || buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    }
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  QString OpenFileName(QWidget*, const FileDialogRequest& request) override { return Next(request); }
  QString SaveFileName(QWidget*, const FileDialogRequest& request) override { return Next(request); }
  std::optional<QString> AskText(QWidget*, const QString& caption, const QString& label,
                                 const QString& initial) override {
    textRequests.push_back({caption, label, initial});
    if (texts.empty()) return std::nullopt;
    const QString text = texts.front();
    texts.pop_front();
    return text;
  }
  std::optional<QFont> ChooseFont(QWidget*, const QFont& initial) override {
    fontRequests.push_back(initial);
    if (fonts.empty()) return std::nullopt;
    const std::optional<QFont> font = fonts.front();
    fonts.pop_front();
    return font;
  }

  // The one box a command showed, or none when text is empty.
  void VerifyOnlyBox(const QString& caption, const QString& text, BoxIcon icon) const {
    if (text.isEmpty()) {
      QVERIFY(boxes.empty());
      return;
    }
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].caption, caption);
    QCOMPARE(boxes[0].text, text);
    QCOMPARE(boxes[0].icon, icon);
  }

  std::vector<RecordedBox> boxes;
  std::deque<BoxAnswer> answers;
  std::vector<FileDialogRequest> fileRequests;
  std::deque<QString> fileNames;  // an empty name cancels
  std::vector<QFont> fontRequests;
  std::deque<std::optional<QFont>> fonts;
  struct TextRequest {
    QString caption;
    QString label;
    QString initial;
  };
  std::vector<TextRequest> textRequests;
  std::deque<QString> texts;  // none left cancels

 private:
  QString Next(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    if (fileNames.empty()) return QString();
    const QString name = fileNames.front();
    fileNames.pop_front();
    return name;
  }
};

// A whole program on one line, so that a line added after it is line 2:
// "ERROR" there is the error "2(error): элемент 'ERROR' не уместен".
inline constexpr const char* kOneLineProgram =
    "VERSION = 1.0; NAME = \"Т\"; ФЛАГ а; function f({SHL, s, \"Шлейф\", \"Шлейф\"}) { NAME = \"Луч\"; }";

// While it lives, path can be written but not read by this thread, also when
// the tests run as root: its mode is write-only and, for root, the
// capabilities that pass over file permissions are out of force. active() is
// false where that cannot be done (on Windows, where no mode denies the
// owner reading).
#ifdef __linux__
class UnreadableFile {
 public:
  explicit UnreadableFile(const QString& path) : path_(path) {
    if (!QFile::setPermissions(path_, QFileDevice::WriteOwner)) return;
    active_ = ::geteuid() != 0 || SetOverrides(false);
  }
  ~UnreadableFile() {
    if (::geteuid() == 0) SetOverrides(true);
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  bool active() const { return active_; }

 private:
  // CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH in this thread's effective set.
  static bool SetOverrides(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const std::uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective = on ? data[0].effective | (data[0].permitted & bits) : data[0].effective & ~bits;
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  QString path_;
  bool active_ = false;
};
#else
class UnreadableFile {
 public:
  explicit UnreadableFile(const QString&) {}
  bool active() const { return false; }
};
#endif

inline QByteArray Cp1251(const char* utf8) { return QByteArray::fromStdString(Utf8ToCp1251(utf8)); }

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return file.readAll();
}

// The point size the platform reports for font asked for at points: the
// points themselves where it has the family (Linux), -1 on Qt's offscreen
// platform for Windows, which reports no point sizes.
inline int ReportedPointSize(QFont font, int points) {
  font.setPointSize(points);
  return QFontInfo(font).pointSize();
}

// Qt's offscreen platform for Windows finds no fonts at all: a family cannot
// be kept nor a text measured there.
inline bool PlatformHasFonts() { return !QFontDatabase::families().isEmpty(); }

inline bool RunningAsRoot() { return qgetenv("USER") == "root" || QFileInfo(QStringLiteral("/root")).isWritable(); }

}  // namespace t16::test

#define T16_APP_TEST_MAIN(TestClass)                \
  int main(int argc, char** argv) {                 \
    t16::test::IsolateSettings();                   \
    QApplication app(argc, argv);                   \
    t16::SetApplicationIdentity();                  \
    TestClass test;                                 \
    return QTest::qExec(&test, argc, argv);         \
  }
