// A widget's tooltip worked out at the place of the mouse: shown when there
// is something to say there, hidden otherwise.
#pragma once

#include <QHelpEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace t16 {

inline bool ShowToolTipAt(const QHelpEvent* help, const QString& text, QWidget* widget) {
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), text, widget);
  }
  return true;  // the event is handled either way
}

}  // namespace t16
