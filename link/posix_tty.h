// Linux terminal helpers shared by the link's port and the panel emulator.
#pragma once

namespace t16 {

// Raw 9600 baud, 8 data bits, even parity with checking, 1 stop bit, no flow
// control: the panel's line. False when the device refuses the settings.
bool ApplyPanelLineSettings(int fd);

}  // namespace t16
