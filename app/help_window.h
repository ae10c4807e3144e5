// The language reference for installers, shipped with the program.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace t16 {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

inline constexpr const char* kReferenceResource = ":/help/language.md";

}  // namespace t16
