// The toolbar's pictures: the desktop theme's icon where it has one, else a
// small drawing of our own, so that the toolbar reads the same everywhere.
#pragma once

#include <QIcon>

namespace t16 {

enum class IconId { New, Open, Save, Cut, Copy, Paste, Print, Compile, Simulate, WriteToDevice, About, ContextHelp, Application };

QIcon CommandIcon(IconId id);

}  // namespace t16
