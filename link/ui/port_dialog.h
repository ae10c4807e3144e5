// The choice of the port for a transfer: the ports the link lists, the panel
// emulators after them, and room to type a device path the list missed.
#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "link_seams.h"
#include "serial_port.h"

class QComboBox;

namespace t16 {

inline constexpr const char* kNoPortsMessage = "На компьютере не обнаружено ни одного COM-порта...";
inline constexpr const char* kNoPortsCaption = "Ошибка открытия порта";

// How a port shows in the list.
QString PortLabel(const PortInfo& port);

class PortDialog : public QDialog {
  Q_OBJECT

 public:
  // preselected: the port chosen last time; the first port when it is not listed.
  PortDialog(const std::vector<PortInfo>& ports, const QString& preselected, QWidget* parent = nullptr);

  // The device path of the chosen or typed port.
  QString portName() const;
  QComboBox* portList() const { return list_; }

 private:
  QComboBox* list_ = nullptr;
};

// Lists the ports and lets the user choose one, remembering the choice in the
// settings; nullopt when cancelled, or at once when there is no port at all
// (after saying so).
std::optional<QString> ChoosePort(const LinkSeams& seams, QWidget* parent);

}  // namespace t16
