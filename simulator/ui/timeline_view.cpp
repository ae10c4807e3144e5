/*
 * Draws a recorded simulation as one row of coloured bands per signal over an axis of cycle
 * numbers, with marks across the rows. The timeline is borrowed and read afresh at each paint; the
 * view itself keeps just the pointer, the label width and the marks. Painting, axis labels, marks
 * and tool tips share one mapping from sample to pixel, built on the label width, the first
 * visible sample and a fixed cycle width, so a change to it must be made in all of them. The
 * newest samples stay in view when the recording is wider than the widget.
 */
#include "simulator/ui/timeline_view.h"

#include "dialogs/tool_tip.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>

namespace t16::simui {
namespace {

constexpr int kCycleWidth = 4;  // pixels per cycle at 100 %
// The axis takes one more row of the same height below the tracks.
constexpr int kAxisHeightRows = 1;

// The colours of the state icons, so that a band reads like the icon beside
// the same value in the lists: green norm, red alarm, orange faults, grey off.
QColor BandColour(sim::StateIcon icon) {
  using enum sim::StateIcon;
  switch (icon) {
    case kNorm:
    case kKeyNorm:
    case kTimerRunning: return QColor(0x6f, 0xc2, 0x76);
    case kTriggered:
    case kKeyPressed: return QColor(0xe5, 0x5b, 0x5b);
    case kLoopBreak:
    case kShortCircuit:
    case kLowPower: return QColor(0xf2, 0xa0, 0x4a);
    case kAttention: return QColor(0xf2, 0xd2, 0x4a);
    case kNoAnswer: return QColor(0xa6, 0x92, 0xdb);
    case kTesting: return QColor(0x6f, 0x9c, 0xe8);
    case kFlagSet: return QColor(0x6f, 0x9c, 0xe8);
    case kOutputOn: return QColor(0xf5, 0xd5, 0x4c);
    case kKeyFaulty: return QColor(0x8a, 0x8a, 0x8a);
    // Every icon not listed, kNone included, gets this pale grey, so each sample has a visible
    // band.
    default: return QColor(0xe6, 0xe6, 0xe6);
  }
}

// A flashing output is hatched over the colour of a lit one, slow flashing
// more sparsely, so that the three modes differ where the name does not fit.
Qt::BrushStyle FlashingHatch(const sim::TraceSignal& track, std::uint8_t value) {
  // The flashing codes are compared only on output tracks, as the same number in another kind of
  // signal does not stand for flashing.
  if (track.kind != sim::SignalKind::kParameter || track.paramType != sim::kParamOutput) return Qt::NoBrush;
  if (value == panel::OUT_SELECTED_GENER) return Qt::BDiagPattern;
  if (value == panel::OUT_SELECTED_GENER_SLOW) return Qt::Dense7Pattern;
  return Qt::NoBrush;
}

}  // namespace

// The timeline is not owned and is dereferenced at once by MeasureLabels, so it must not be null
// and must outlive the view or be replaced through Show.
TimelineView::TimelineView(const sim::Timeline* timeline, QWidget* parent) : QWidget(parent), timeline_(timeline) {
  setObjectName(QStringLiteral("timeline"));
  setMouseTracking(true);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  MeasureLabels();
}

// A font height of 16 gives a row of 22; the band in it is 18 high, with 2 pixels free above and
// below.
int TimelineView::RowHeight() const { return fontMetrics().height() + 6; }

void TimelineView::MeasureLabels() {
  int width = fontMetrics().horizontalAdvance(QStringLiteral("цикл"));
  for (const sim::TraceSignal& signal : timeline_->tracks()) {
    width = std::max(width, fontMetrics().horizontalAdvance(QString::fromStdString(signal.name)));
  }
  // The 12 matches the margins in paintEvent. A widest name of 80 gives 92: the text rectangle
  // starts at 4 and is 84 wide, and the bands begin at 92.
  labelWidth_ = width + 12;
}

// The label width is cached, so a new font must be measured again or long names would be cut off.
void TimelineView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    MeasureLabels();
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

void TimelineView::Show(const sim::Timeline* timeline) {
  timeline_ = timeline;
  // Measured before the height is fixed, because the new timeline may have other names and another
  // number of tracks. The marks stay as they are until SetMarks is called.
  MeasureLabels();
  updateGeometry();
  setFixedHeight(sizeHint().height());
  update();
}

QSize TimelineView::sizeHint() const {
  const int rows = static_cast<int>(timeline_->tracks().size()) + kAxisHeightRows;
  // Prefers room for 200 cycles, or 800 pixels. Five tracks with rows of 22 need (5 + 1) * 22 + 4
  // = 136 in height.
  return {LabelWidth() + 200 * kCycleWidth, rows * RowHeight() + 4};
}

QSize TimelineView::minimumSizeHint() const { return {LabelWidth() + 40 * kCycleWidth, sizeHint().height()}; }

int TimelineView::VisibleCycles() const {
  // At a width of 500 and labels of 92 this is (500 - 92 - 4) / 4 = 101. At least 1 is returned,
  // even when the widget is narrower than its labels.
  return std::max(1, (width() - LabelWidth() - 4) / kCycleWidth);
}

int TimelineView::FirstVisible() const {
  // With 250 samples and 101 visible the first is 149, so the newest ends at the right. A shorter
  // recording starts at 0 and leaves the right side empty.
  return std::max(0, static_cast<int>(timeline_->size()) - VisibleCycles());
}

void TimelineView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int rowHeight = RowHeight();
  const int left = LabelWidth();
  const auto& tracks = timeline_->tracks();
  const int count = static_cast<int>(timeline_->size());
  const int first = FirstVisible();
  const QColor text = palette().color(QPalette::Text);
  const QColor grid = palette().color(QPalette::Mid);

  for (int s = 0; s < static_cast<int>(tracks.size()); ++s) {
    const int top = s * rowHeight;
    painter.setPen(text);
    painter.drawText(QRect(4, top, left - 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(tracks[s].name));
    // One band per run of equal values.
    for (int i = first; i < count;) {
      const std::uint8_t value = timeline_->ValueAt(i, s);
      int end = i + 1;
      while (end < count && timeline_->ValueAt(end, s) == value) ++end;
      // With first at 149 and labels of 92, a run over samples 150 to 159 starts at 92 + 4 = 96
      // and is 10 * 4 = 40 wide.
      const QRect band(left + (i - first) * kCycleWidth, top + 2, (end - i) * kCycleWidth, rowHeight - 4);
      painter.fillRect(band, BandColour(sim::ValueIcon(tracks[s], value)));
      if (const Qt::BrushStyle hatch = FlashingHatch(tracks[s], value); hatch != Qt::NoBrush) {
        painter.fillRect(band, QBrush(Qt::black, hatch));
      }
      painter.setPen(grid);
      // A one-pixel outline reaches one pixel beyond its rectangle to the right and below, hence
      // the shrinking.
      painter.drawRect(band.adjusted(0, 0, -1, -1));
      const QString name = QString::fromStdString(sim::ValueName(tracks[s], value));
      // The name is drawn only if it fits with 3 pixels on each side; for shorter bands the tool
      // tip gives it.
      if (fontMetrics().horizontalAdvance(name) + 6 <= band.width()) {
        painter.setPen(Qt::black);
        painter.drawText(band.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
      }
      i = end;
    }
  }

  // The marks over every row, a flag on the axis: red, as an alarm.
  const QColor markColour(0xc6, 0x28, 0x28);
  for (const Mark& mark : marks_) {
    const int x = XOfCycle(mark.cycle);
    // The marked cycle is not among the visible samples.
    if (x < 0) continue;
    const int middle = x + kCycleWidth / 2;
    const int axis = static_cast<int>(tracks.size()) * rowHeight;
    painter.setPen(QPen(markColour, 2));
    painter.drawLine(middle, 0, middle, axis);
    painter.setPen(Qt::NoPen);
    painter.setBrush(markColour);
    painter.drawPolygon(QPolygon({QPoint(middle - 4, axis + 1), QPoint(middle + 4, axis + 1), QPoint(middle, axis + 7)}));
    painter.setBrush(Qt::NoBrush);
  }

  // The axis: cycle numbers every few dozen pixels.
  const int axisTop = static_cast<int>(tracks.size()) * rowHeight;
  painter.setPen(grid);
  painter.drawLine(left, axisTop + 1, width(), axisTop + 1);
  painter.setPen(text);
  painter.drawText(QRect(4, axisTop, left - 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("цикл"));
  for (const AxisLabel& label : AxisLabels()) {
    painter.setPen(grid);
    painter.drawLine(label.x, axisTop + 1, label.x, axisTop + 5);
    painter.setPen(text);
    painter.drawText(QPoint(label.x + 2, axisTop + rowHeight - 3), label.text);
  }
}

std::vector<TimelineView::AxisLabel> TimelineView::AxisLabels() const {
  const int count = static_cast<int>(timeline_->size());
  const int first = FirstVisible();
  if (count == 0) return {};
  // Room for the longest number shown (the newest), then the smallest round
  // step of 1, 2 or 5 times a power of ten that gives it.
  const int room = fontMetrics().horizontalAdvance(QString::number(timeline_->CycleAt(count - 1))) + 2 + 10;
  // Rounds up to whole cycles. A number 30 wide needs 30 + 12 = 42 pixels, so 11 cycles; the loop
  // passes 1, 2, 5 and 10 and stops at 20, which puts the labels 80 pixels apart.
  const std::uint64_t needed = static_cast<std::uint64_t>((room + kCycleWidth - 1) / kCycleWidth);
  std::uint64_t step = 1;
  for (std::uint64_t power = 1; step < needed; power *= 10) {
    for (const std::uint64_t factor : {1, 2, 5}) {
      step = factor * power;
      if (step >= needed) break;
    }
  }
  std::vector<AxisLabel> labels;
  for (int i = first; i < count; ++i) {
    const std::uint64_t cycle = timeline_->CycleAt(i);
    // The cycle number is tested, not the sample index, so a label moves along with its cycle as
    // the view advances.
    if (cycle % step == 0) labels.push_back({LabelWidth() + (i - first) * kCycleWidth, QString::number(cycle)});
  }
  return labels;
}

// Replaces all earlier marks. They are stored by cycle number, so they follow their samples while
// the recording grows.
void TimelineView::SetMarks(std::vector<Mark> marks) {
  marks_ = std::move(marks);
  update();
}

// Returns the left edge of the first visible sample with this cycle number, or -1 if there is
// none.
int TimelineView::XOfCycle(std::uint64_t cycle) const {
  const int count = static_cast<int>(timeline_->size());
  for (int i = FirstVisible(); i < count; ++i) {
    if (timeline_->CycleAt(i) == cycle) return LabelWidth() + (i - FirstVisible()) * kCycleWidth;
  }
  return -1;
}

QString TimelineView::DescribeAt(const QPoint& point) const {
  const int left = LabelWidth();
  const int row = point.y() / RowHeight();
  const int i = FirstVisible() + (point.x() - left) / kCycleWidth;
  const auto& tracks = timeline_->tracks();
  // The left side is tested on the point itself: 3 pixels left of the bands still divides to 0 and
  // would pass for the first sample. These checks must precede any access by row or sample.
  if (point.x() < left || row >= static_cast<int>(tracks.size()) || i >= static_cast<int>(timeline_->size())) {
    return {};
  }
  // Both texts go into one arg call, which fills them in together, so a percent sign with a digit
  // in a signal name is not taken for a placeholder.
  QString text = QStringLiteral("цикл %1: %2 — %3")
                     .arg(timeline_->CycleAt(i))
                     .arg(QString::fromStdString(tracks[row].name),
                          QString::fromStdString(sim::ValueName(tracks[row], timeline_->ValueAt(i, row))));
  // Marks belong to a cycle and not to a track, so their texts appear on whichever row is pointed
  // at.
  for (const Mark& mark : marks_) {
    if (mark.cycle == timeline_->CycleAt(i)) text += u'\n' + mark.text;
  }
  return text;
}

bool TimelineView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The help position is in widget coordinates, as DescribeAt expects; outside the bands the
    // text is empty.
    return ShowToolTipAt(help, DescribeAt(help->pos()), this);
  }
  return QWidget::event(event);
}

}  // namespace t16::simui
