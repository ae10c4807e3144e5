/*
 * Draws a horizontal bar for a position within a range, with centred text that changes colour at
 * the bar's edge. A change of range, colour or text schedules a paint, while a new position paints
 * at once, but only if it moves the edge by at least a pixel. lastBarWidth_ holds the width that
 * test compares against, so code that changes the geometry has to recompute or invalidate it.
 */
#include "link/ui/percent_progress_bar.h"

#include <QPaintEvent>
#include <QPainter>

namespace t16 {

PercentProgressBar::PercentProgressBar(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted in one pass: nothing is erased beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PercentProgressBar::sizeHint() const { return {200, fontMetrics().height() + 8}; }
QSize PercentProgressBar::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8, fontMetrics().height() + 4};
}

int PercentProgressBar::setRange(int lower, int upper) {
  const int previous = lower_;
  if (lower != lower_ || upper != upper_) {
    lower_ = lower;
    upper_ = upper;
    // Recomputed for the new range, so that the next setPosition compares against the width the
    // scheduled paint will draw.
    lastBarWidth_ = BarWidth();
    update();
  }
  return previous;
}

int PercentProgressBar::setPosition(int position) {
  const int previous = position_;
  position_ = position;
  // At 200 pixels and a range of 0 to 400, going from 200 to 201 keeps the width at 100 and paints
  // nothing; 203 gives 101 and paints before returning.
  if (const int width = BarWidth(); width != lastBarWidth_) {
    lastBarWidth_ = width;
    repaint();
  }
  return previous;
}

int PercentProgressBar::setStep(int step) { return std::exchange(step_, step); }

QColor PercentProgressBar::setBarColor(const QColor& color) {
  // update() only queues the paint, so the new colour is in place by the time it runs.
  update();
  return std::exchange(barColor_, color);
}

QColor PercentProgressBar::setBackgroundColor(const QColor& color) {
  update();
  return std::exchange(backgroundColor_, color);
}

QColor PercentProgressBar::setTextColor(const QColor& color) {
  update();
  return std::exchange(textColor_, color);
}

void PercentProgressBar::setShowText(bool show) {
  if (show == showText_) return;
  showText_ = show;
  update();
}

void PercentProgressBar::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

double PercentProgressBar::Fraction() const {
  // An empty or reversed range counts as no progress, which also avoids dividing by zero.
  // Positions outside a valid range are not clamped.
  if (lower_ >= upper_) return 0;
  return static_cast<double>(position_ - lower_) / static_cast<double>(upper_ - lower_);
}

int PercentProgressBar::BarWidth() const { return static_cast<int>(Fraction() * width()); }

QString PercentProgressBar::shownText() const {
  if (!text_.isEmpty()) return text_;
  return QStringLiteral("%1%").arg(static_cast<int>(Fraction() * 100));
}

void PercentProgressBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No position inside the range gives -1, so the next setPosition repaints even if the position
  // is the same.
  lastBarWidth_ = -1;
}

void PercentProgressBar::paintEvent(QPaintEvent*) {
  // The widget paints into the window's back buffer, which reaches the screen
  // in one step once the whole bar is drawn.
  QPainter painter(this);
  const QColor bar = barColor_.isValid() ? barColor_ : palette().color(QPalette::Highlight);
  const QColor background = backgroundColor_.isValid() ? backgroundColor_ : palette().color(QPalette::Base);
  const QRect all = rect();
  if (lower_ >= upper_) {
    painter.fillRect(all, background);
    return;
  }
  const QRect barPart(all.left(), all.top(), BarWidth(), all.height());
  // QRect::right() is the last pixel inside: a bar of 50 pixels from 0 ends at 49, and the rest
  // starts at 50.
  const QRect rest(barPart.right() + 1, all.top(), all.width() - barPart.width(), all.height());
  painter.fillRect(barPart, bar);
  painter.fillRect(rest, background);
  if (!showText_) return;
  const QString shown = shownText();
  painter.setFont(parentWidget() ? parentWidget()->font() : font());
  // The text is drawn twice at the same place, clipped to one part each time, so a digit across
  // the edge gets both colours.
  painter.setClipRect(barPart);
  painter.setPen(textColor_.isValid() ? textColor_ : background);
  painter.drawText(all, Qt::AlignCenter | Qt::TextSingleLine, shown);
  painter.setClipRect(rest);
  painter.setPen(textColor_.isValid() ? textColor_ : bar);
  painter.drawText(all, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace t16
