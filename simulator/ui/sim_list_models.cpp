/*
 * Two list models that keep their own picture of the simulator's data, so that a view changes just
 * when it is told to. StateListModel copies a ray's items into rows in ShowRay and samples their
 * icons and details again in Refresh. EventListModel stores no text: it holds a row count and a
 * line number, from which data finds the line in the log, and Sync brings both in step with a log
 * that has grown or dropped lines.
 */
#include "simulator/ui/sim_list_models.h"

#include <algorithm>

#include "simulator/ui/state_icon.h"

namespace t16::simui {

StateListModel::StateListModel(const sim::SimModel& model, sim::SimList list, QString column, QObject* parent)
    : QAbstractListModel(parent), model_(model), list_(list), column_(std::move(column)) {}

// Reads the parts of a row that change during a run; the item and its name are set by ShowRay
// alone.
void StateListModel::Sample(Row& row) const {
  row.icon = sim::ItemIcon(model_, ray_, row.item);
  row.detail = QString::fromStdString(sim::ItemDetail(model_, ray_, row.item));
}

void StateListModel::ShowRay(int ray) {
  beginResetModel();
  // Set before the rows are filled, because Sample takes the ray from here.
  ray_ = ray;
  rows_.clear();
  for (const sim::ListItem item : sim::ListItems(model_, list_, ray)) {
    Row row{item, QString::fromStdString(sim::ItemName(model_, ray, item)), sim::StateIcon::kNone, {}};
    Sample(row);
    rows_.push_back(std::move(row));
  }
  endResetModel();
}

// Reports one span from the first to the last changed row, including unchanged rows between them:
// changes in rows 2 and 7 are reported as 2 to 7. Nothing is emitted when no row changed.
void StateListModel::Refresh() {
  int first = -1;
  int last = -1;
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    const sim::StateIcon icon = row.icon;
    const QString detail = row.detail;
    Sample(row);
    if (row.icon == icon && row.detail == detail) continue;
    if (first < 0) first = r;
    last = r;
  }
  if (first >= 0) emit dataChanged(index(first), index(last), {Qt::DecorationRole, Qt::ToolTipRole});
}

int StateListModel::RowOf(sim::ListItem item) const {
  const auto it = std::find_if(rows_.begin(), rows_.end(), [item](const Row& row) { return row.item == item; });
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int StateListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant StateListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return row.name;
    case Qt::DecorationRole: return StateIconOf(row.icon);
    case Qt::ToolTipRole: return row.detail.isEmpty() ? QVariant() : QVariant(row.detail);
    case kItemNumberRole: return int(row.item.index);
    default: return {};
  }
}

QVariant StateListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return column_;
  return {};
}

EventListModel::EventListModel(sim::EventLog& log, QObject* parent) : QAbstractListModel(parent), log_(log) {}

void EventListModel::Sync() {
  const std::uint64_t added = log_.added();
  if (added == newest_) return;
  const std::uint64_t firstKept = log_.dropped();  // the number of the oldest line the log still has
  const std::uint64_t oldestShown = newest_ - rows_;
  // Everything the view knew of went: one reset is cheaper than two moves.
  if (firstKept >= newest_) {
    // The first sync after construction or Clear also ends here, as newest_ is 0 then.
    Reset();
    return;
  }
  if (firstKept > oldestShown) {
    const std::size_t keep = static_cast<std::size_t>(newest_ - firstKept);
    beginRemoveRows({}, static_cast<int>(keep), static_cast<int>(rows_ - 1));
    // Qt expects the row count to change between the begin and end calls, so rows_ is updated
    // exactly here, and likewise for the insertion below.
    rows_ = keep;
    endRemoveRows();
  }
  const std::size_t fresh = static_cast<std::size_t>(added - newest_);
  beginInsertRows({}, 0, static_cast<int>(fresh - 1));
  newest_ = added;
  rows_ += fresh;
  endInsertRows();
}

void EventListModel::Clear() {
  beginResetModel();
  log_.Clear();
  rows_ = 0;
  // Line numbers count from the last clearing, so the next Sync has to compare from 0 again.
  newest_ = 0;
  endResetModel();
}

void EventListModel::Reset() {
  beginResetModel();
  rows_ = log_.size();
  newest_ = log_.added();
  endResetModel();
}

int EventListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_); }

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_) return {};
  const std::uint64_t number = newest_ - 1 - static_cast<std::uint64_t>(index.row());
  // A line dropped since the last sync: its row goes at the next one.
  if (number < log_.dropped()) return {};
  const sim::EventLine& line = log_.at(static_cast<std::size_t>(number - log_.dropped()));
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(line.text);
    case Qt::ToolTipRole: return QStringLiteral("цикл %1").arg(line.cycle);
    case kCycleRole: return QVariant::fromValue<qulonglong>(line.cycle);
    default: return {};
  }
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return QStringLiteral("сообщение:");
  return {};
}

}  // namespace t16::simui
