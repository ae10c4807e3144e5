// The transfer's progress bar: the bar and its percentage drawn by the widget
// itself, the digits changing colour where the bar passes under them. It is
// repainted only when the bar's width in pixels changes, so 116 steps across a
// narrow window cost a repaint or two each, never a flicker.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace t16 {

class PercentProgressBar : public QWidget {
  Q_OBJECT

 public:
  explicit PercentProgressBar(QWidget* parent = nullptr);

  // Each returns the value it replaces.
  int setRange(int lower, int upper);  // returns the previous lower bound
  int setPosition(int position);
  int deltaPosition(int delta) { return setPosition(position_ + delta); }
  int stepIt() { return setPosition(position_ + step_); }
  int setStep(int step);
  QColor setBarColor(const QColor& color);         // invalid: the palette's highlight
  QColor setBackgroundColor(const QColor& color);  // invalid: the palette's base
  QColor setTextColor(const QColor& color);        // invalid: the other part's colour
  void setShowText(bool show);
  // A non-empty text is shown instead of the percentage.
  void setText(const QString& text);

  int lower() const { return lower_; }
  int upper() const { return upper_; }
  int position() const { return position_; }
  int step() const { return step_; }
  QString text() const { return text_; }
  bool showText() const { return showText_; }
  // What the bar shows: the text, or the percentage truncated toward zero.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double Fraction() const;
  int BarWidth() const;

  int position_ = 0;
  int step_ = 1;
  int lower_ = 0;
  int upper_ = 100;
  QString text_;
  bool showText_ = true;
  int lastBarWidth_ = -1;  // unknown until the first position after a resize
  QColor barColor_, backgroundColor_, textColor_;
};

}  // namespace t16
