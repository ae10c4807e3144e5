// What the tests of the link's windows share: seams that record the boxes,
// a sped-up link, and answers given to a modal window from inside its loop.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QtTest>

#include "link/panel_emulator.h"
#include "link/ui/link_seams.h"
#include "tests/link/fake_link.h"
#include "link/sped_up_link.h"
#include "tests/link/speed_up.h"

namespace t16::test {

struct ShownBox {
  QString caption;
  QString text;
  bool operator==(const ShownBox&) const = default;
};

// Records every box shown; the link's windows ask nothing else.
class RecordingDialogs : public Dialogs {
 public:
  explicit RecordingDialogs(std::vector<ShownBox>& boxes) : boxes_(boxes) {}
  BoxAnswer Message(QWidget*, const QString& caption, const QString& text, BoxIcon, BoxButtons) override {
    boxes_.push_back({caption, text});
    return BoxAnswer::Ok;
  }
  QString OpenFileName(QWidget*, const FileDialogRequest&) override { return {}; }
  QString SaveFileName(QWidget*, const FileDialogRequest&) override { return {}; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
  std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }

 private:
  std::vector<ShownBox>& boxes_;
};

// The system's port sped up, its listing, the sped-up clock, and the boxes
// recorded.
inline LinkSeams RecordingSeams(std::vector<ShownBox>& boxes) {
  // Each lives to the end of the test program, as the seams must outlive
  // the windows that use them.
  static std::list<RecordingDialogs> made;
  LinkSeams seams;
  seams.clock = std::make_shared<ScaledClock>(testing::kSpeedUp);
  seams.makePort = [] { return MakeSpedUpSerialPort(testing::kSpeedUp); };
  seams.dialogs = &made.emplace_back(boxes);
  return seams;
}

// The transfer in-process against the panel's model, on a clock that moves
// only as the link waits: the pace, and so the time left and the time in
// the end line, are the line's own whatever else the machine is doing; a
// whole transfer takes milliseconds. Every port made is a line to the one
// panel, whatever its name.
struct ModelledPanel {
  explicit ModelledPanel(PanelSettings settings = {}) : panel(std::make_shared<PanelEmulator>(settings)) {
    panel->onEvent = [log = log](const std::string& line) { log->push_back(line); };
  }
  LinkSeams Seams() const {
    LinkSeams seams;
    seams.clock = clock;
    seams.makePort = [clock = clock, panel = panel] {
      return std::make_unique<testing::FakePort>(*clock, testing::PanelEnd(*panel));
    };
    return seams;
  }
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<PanelEmulator> panel;
  // One line for every operation the panel carried out, as t16-panel logs them.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

// Calls act with the first visible top-level window of type T once it is
// shown, from inside its modal loop.
template <class T>
void WhenShown(std::function<void(T*)> act) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<T*>(widget);
      if (!window || !window->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      act(window);
      return;
    }
  });
  timer->start();
}

}  // namespace t16::test
