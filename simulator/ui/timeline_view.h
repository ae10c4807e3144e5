// The timeline under the simulator's lists: the shown ray's parameters, flags
// and timers over the last cycles, drawn like a logic analyser's traces, one
// row each, states as coloured bands with their names.
#pragma once

#include <QWidget>

#include <vector>

#include "simulator/trace.h"

namespace t16::simui {

class TimelineView : public QWidget {
  Q_OBJECT

 public:
  explicit TimelineView(const sim::Timeline* timeline, QWidget* parent = nullptr);

  // Shows another timeline (another ray), or the same one with other rows.
  void Show(const sim::Timeline* timeline);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // A cycle to point out, such as one after which a scenario's expectation
  // did not hold; its text joins the tool tip of that cycle.
  struct Mark {
    std::uint64_t cycle;
    QString text;
  };
  void SetMarks(std::vector<Mark> marks);
  const std::vector<Mark>& marks() const { return marks_; }
  // Where a cycle's column starts, -1 when the width does not show it.
  int XOfCycle(std::uint64_t cycle) const;

  // The cycle and the signal under a point, for the tool tip; empty when none.
  QString DescribeAt(const QPoint& point) const;

  // A cycle number under the axis and where it starts.
  struct AxisLabel {
    int x;
    QString text;
  };
  // The axis labels of the cycles shown: every so many cycles, spaced for
  // the widest of their numbers so that none runs into the next.
  std::vector<AxisLabel> AxisLabels() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int RowHeight() const;
  int LabelWidth() const { return labelWidth_; }
  // The widest track name, measured when the tracks or the font change: a
  // paint would otherwise measure every name several times.
  void MeasureLabels();
  // How many cycles the width shows, the newest at the right edge.
  int VisibleCycles() const;
  int FirstVisible() const;

  const sim::Timeline* timeline_;
  std::vector<Mark> marks_;
  int labelWidth_ = 0;
};

}  // namespace t16::simui
