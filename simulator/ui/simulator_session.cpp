/*
 * Loads and saves the configuration file's path and the run speed through QSettings, under one
 * pair of keys shared by both directions.
 */
#include "simulator/ui/simulator_session.h"

#include <QSettings>

namespace t16::simui {
namespace {

const QString kConfigurationFileKey = QStringLiteral("Simulator/ConfigurationFile");
const QString kRunSpeedKey = QStringLiteral("Simulator/RunSpeed");

}  // namespace

void RestoreRememberedSettings(SimulatorSession& session) {
  QSettings settings;
  session.configurationFile = settings.value(kConfigurationFileKey).toString();
  bool ok = false;
  const int speed = settings.value(kRunSpeedKey).toInt(&ok);
  // The range test keeps the cast within RunSpeed: 2 is taken, while 3 leaves session.speed
  // unchanged.
  if (ok && speed >= static_cast<int>(RunSpeed::kDisplayPace) && speed <= static_cast<int>(RunSpeed::kFastest)) {
    session.speed = static_cast<RunSpeed>(speed);
  }
}

void RememberSettings(const SimulatorSession& session) {
  QSettings settings;
  settings.setValue(kConfigurationFileKey, session.configurationFile);
  // Stored as a number, so renumbering RunSpeed would change the meaning of saved settings.
  settings.setValue(kRunSpeedKey, static_cast<int>(session.speed));
}

}  // namespace t16::simui
