// What the link's windows need from outside: the port and clock a transfer
// runs on, the port listing, and the seam through which every window asks
// the user. The application passes the system's; the tests pass their own.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "platform/clock.h"
#include "dialogs/dialogs.h"
#include "link/serial_port.h"

class QWidget;

namespace t16 {

struct LinkSeams {
  std::function<std::unique_ptr<SerialPort>()> makePort = [] { return MakeSystemSerialPort(); };
  std::function<std::vector<PortInfo>()> listPorts = ListPorts;
  // Shared by every transfer; it must outlive them.
  std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
  // The message boxes; it must outlive every window that uses the seams.
  Dialogs* dialogs = nullptr;
};

}  // namespace t16
