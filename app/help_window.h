// The language reference for installers, shipped with the program: the text
// with its contents beside it and a search field above.
#pragma once

#include <QWidget>

class QComboBox;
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
  QComboBox* languageBox() const { return language_; }
  QComboBox* exampleBox() const { return examples_; }

  // 0: the Russian reference, 1: the English one.
  void ShowReference(int language);

  // From the caret on, wrapping around once; false when the text is not there.
  bool FindInReference(const QString& text);

  // Scrolls to a chapter named by its key ("simulator") in the reference
  // shown; false when the reference has no such chapter.
  bool ShowChapter(const QString& key);

 signals:
  // An example chosen: its file's name and bytes, to open as a new document.
  void exampleChosen(const QString& name, const QByteArray& bytes);

 private:
  void BuildContents();
  void ShowHeading(QTreeWidgetItem* item);

  QTextBrowser* browser_;
  QTreeWidget* contents_;
  QLineEdit* search_;
  QComboBox* language_;
  QComboBox* examples_;
};

// The owner's own help window at a chapter, made on first use: a window
// opened from a modal one (the simulator) must be its child to be usable.
HelpWindow* ShowHelpOver(QWidget* owner, const QString& chapter);

inline constexpr const char* kReferenceResources[] = {":/help/language.ru.md", ":/help/language.md"};
inline constexpr const char* kExamplesResource = ":/help/examples";

}  // namespace t16
