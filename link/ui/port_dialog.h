// The choice of the port for a transfer: the ports the link lists, the panel
// emulators after them, and room to type a device path the list missed.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "link/ui/link_seams.h"
#include "link/serial_port.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace t16 {

// How a port shows in the list.
QString PortLabel(const PortInfo& port);

// The port chosen last time, as the settings keep it.
struct RememberedPort {
  QString name;
  bool emulator = false;  // a t16-panel, whose pseudo-terminal changes with every run
};

// Which of ports to offer first for remembered: the port itself while it is
// listed; for an emulator that has since been restarted on another
// pseudo-terminal, the first emulator running now; -1 for none of them.
int PreselectedPort(const std::vector<PortInfo>& ports, const RememberedPort& remembered);

class PortDialog : public QDialog {
  Q_OBJECT

 public:
  using PortLister = std::function<std::vector<PortInfo>()>;

  // listPorts is asked at once and again by "Обновить"; remembered is
  // offered first when it is listed (see PreselectedPort).
  PortDialog(PortLister listPorts, const RememberedPort& remembered, QWidget* parent = nullptr);

  // The device path of the chosen or typed port.
  QString portName() const;
  // The choice as the settings keep it for next time.
  RememberedPort choice() const;

  QComboBox* portList() const { return list_; }
  QLabel* noPortsLabel() const { return noPorts_; }
  QPushButton* refreshButton() const { return refresh_; }

  // Lists the ports again (an adapter plugged in meanwhile), keeping the
  // choice where it is still listed.
  void refresh();

 private:
  void Fill(const RememberedPort& remembered);

  PortLister listPorts_;
  std::vector<PortInfo> ports_;
  QComboBox* list_ = nullptr;
  QLabel* noPorts_ = nullptr;
  QPushButton* refresh_ = nullptr;
};

// Lists the ports and lets the user choose one or type a device path, also
// when none is found, remembering the choice in the settings; nullopt when
// cancelled.
std::optional<QString> ChoosePort(const LinkSeams& seams, QWidget* parent);

}  // namespace t16
