// Running panel emulators make themselves known to the link's port listing:
// each one keeps a small file in the user's runtime directory that names its
// pseudo-terminal, locked for as long as it runs and removed when it ends. A
// file whose lock nobody holds was left by an emulator that died.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace t16 {

class PanelAnnouncement {
 public:
  // Announces the line at devicePath; null when there is no runtime directory
  // or the file cannot be made (the emulator then runs unannounced).
  static std::unique_ptr<PanelAnnouncement> Publish(const std::string& devicePath);
  ~PanelAnnouncement();

  PanelAnnouncement(const PanelAnnouncement&) = delete;
  PanelAnnouncement& operator=(const PanelAnnouncement&) = delete;

  const std::string& file() const { return file_; }

 private:
  PanelAnnouncement(std::string file, int fd) : file_(std::move(file)), fd_(fd) {}
  std::string file_;
  int fd_;
};

// The device paths of the emulators running now, by process id.
std::vector<std::string> AnnouncedPanels();

}  // namespace t16
