// The simulator window's lists as Qt models over the simulator model: one
// per list of the shown ray, and one over the event log. A list shows what
// its last refresh saw, so that a run slower than its display keeps the
// lists still between refreshes; a refresh reports the rows whose icon
// changed through dataChanged.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

#include "simulator/event_log.h"
#include "simulator/parameter_display.h"
#include "simulator/sim_model.h"

namespace t16::simui {

// The number of the item a row shows (a parameter number in the parameter list).
inline constexpr int kItemNumberRole = Qt::UserRole;
// The cycle of an event line.
inline constexpr int kCycleRole = Qt::UserRole;

class StateListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  StateListModel(const sim::SimModel& model, sim::SimList list, QString column, QObject* parent = nullptr);

  // Rebuilds the rows for another ray (-1: none).
  void ShowRay(int ray);
  // Takes the icons (and an output's mode) from the model as they are now.
  void Refresh();

  int ray() const { return ray_; }
  // The row of an item, -1 when the list does not show it.
  int RowOf(sim::ListItem item) const;
  sim::ListItem ItemAt(int row) const { return rows_[static_cast<std::size_t>(row)].item; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Row {
    sim::ListItem item;
    QString name;
    sim::StateIcon icon;
    QString detail;
  };
  void Sample(Row& row) const;

  const sim::SimModel& model_;
  sim::SimList list_;
  QString column_;
  int ray_ = -1;
  std::vector<Row> rows_;
};

// The event log, newest line on top. The log grows between two syncs by as
// many lines as the run wrote, and drops its oldest past its limit; a row
// stands for a line by its number since the log was cleared, so that the
// rows the view knows read the same until a sync tells it what changed.
class EventListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  EventListModel(sim::EventLog& log, QObject* parent = nullptr);

  // Drops the rows the log dropped and shows the lines it added since the last sync.
  void Sync();
  // Empties the log and the list.
  void Clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void Reset();

  sim::EventLog& log_;
  std::size_t rows_ = 0;     // rows the view knows of
  std::uint64_t newest_ = 0;  // the number of lines the log had at the last sync: row 0 is the last of them
};

}  // namespace t16::simui
