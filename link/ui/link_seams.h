// What the link's windows need from outside: the port and clock a transfer
// runs on, the port listing, and the application's message boxes. The
// application passes the system's; the tests pass their own.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "clock.h"
#include "serial_port.h"

class QWidget;

namespace t16 {

struct LinkSeams {
  std::function<std::unique_ptr<SerialPort>()> makePort = MakeSystemSerialPort;
  std::function<std::vector<PortInfo>()> listPorts = ListPorts;
  // Shared by every transfer; it must outlive them.
  std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
  // A warning box with an OK button, owned by owner; returns once it is closed.
  std::function<void(QWidget* owner, const QString& caption, const QString& text)> warning;
  // The caption of the transfer's own boxes.
  QString title;
};

}  // namespace t16
