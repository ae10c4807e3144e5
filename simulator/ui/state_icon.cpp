#include "state_icon.h"

#include <array>

// The resources of a static library are registered by hand.
static void RegisterStateIcons() { Q_INIT_RESOURCE(state_icons); }

namespace t16::simui {
namespace {

// By resource number, from 141 on.
constexpr std::array<const char*, sim::kStateIconCount> kFiles = {
    "time",      "flag_set",   "flag_reset", "km2",           "km6",          "code",      "vk40",
    "zr1",       "sb4",        "not_used",   "norm",          "loop_break",   "short_circuit",
    "triggered", "attention",  "no_answer",  "low_power",     "testing",      "key_norm",
    "key_pressed", "timer_running", "timer_stopped", "output_off", "output_on", "key_faulty"};

}  // namespace

QIcon StateIconOf(sim::StateIcon icon) {
  const int index = static_cast<int>(icon) - sim::kFirstStateIcon;
  if (index < 0 || index >= sim::kStateIconCount) return QIcon();
  // Loaded once: the lists ask for icons on every refresh.
  static std::array<QIcon, sim::kStateIconCount> icons;
  static const bool registered = (RegisterStateIcons(), true);
  (void)registered;
  if (icons[index].isNull()) {
    icons[index] = QIcon(QStringLiteral(":/state-icons/%1.svg").arg(QLatin1String(kFiles[index])));
  }
  return icons[index];
}

}  // namespace t16::simui
