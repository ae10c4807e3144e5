// The language reference for installers, shipped with the program: the text
// with its contents beside it and a search field above.
#pragma once

#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace t16 {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  QTextBrowser* browser() const { return browser_; }
  QTreeWidget* contents() const { return contents_; }
  QLineEdit* searchField() const { return search_; }

  // From the caret on, wrapping around once; false when the text is not there.
  bool FindInReference(const QString& text);

 private:
  void BuildContents();
  void ShowHeading(QTreeWidgetItem* item);

  QTextBrowser* browser_;
  QTreeWidget* contents_;
  QLineEdit* search_;
};

inline constexpr const char* kReferenceResource = ":/help/language.md";

}  // namespace t16
