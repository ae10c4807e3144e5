// The timeline under the simulator's lists: the shown ray's parameters, flags
// and timers over the last cycles, drawn like a logic analyser's traces, one
// row each, states as coloured bands with their names.
#pragma once

#include <QWidget>

#include "trace.h"

namespace t16::simui {

class TimelineView : public QWidget {
  Q_OBJECT

 public:
  TimelineView(const sim::Timeline& timeline, QWidget* parent = nullptr);

  // The rows or their number changed (another ray).
  void Relayout();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The cycle and the signal under a point, for the tool tip; empty when none.
  QString DescribeAt(const QPoint& point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int RowHeight() const;
  int LabelWidth() const;
  // How many cycles the width shows, the newest at the right edge.
  int VisibleCycles() const;
  int FirstVisible() const;

  const sim::Timeline& timeline_;
};

}  // namespace t16::simui
