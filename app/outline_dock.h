// The dock "Структура программы": the program's messages, events, flags,
// timers and ray functions with their parameters, from each check of the
// text; a click goes to the line.
#pragma once

#include <QDockWidget>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace t16::knowledge {
struct Analysis;
}

namespace t16 {

class OutlineDock : public QDockWidget {
  Q_OBJECT

 public:
  explicit OutlineDock(QWidget* parent = nullptr);

  // The outline of a check; nullptr leaves the last one shown.
  void Show(const std::shared_ptr<const knowledge::Analysis>& analysis);
  QTreeWidget* tree() const { return tree_; }

 signals:
  void lineActivated(const QString& file, int line);

 private:
  void Activate(QTreeWidgetItem* item);

  QTreeWidget* tree_;
};

}  // namespace t16
