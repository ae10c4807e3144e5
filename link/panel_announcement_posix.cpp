#include "link/panel_announcement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace t16 {
namespace {

namespace fs = std::filesystem;

// Where the announcements live; empty without a runtime directory, which is
// the user's own and so the only place another user cannot plant one.
fs::path AnnouncementDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  return fs::path(runtime) / "t16-panel";
}

// A pseudo-terminal path as the emulator wrote it: one line, an absolute path
// to a character device.
bool IsDevicePath(const std::string& path) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && path.find('\n') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
         S_ISCHR(st.st_mode);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 4096) return {};
  }
  return text;
}

}  // namespace

std::unique_ptr<PanelAnnouncement> PanelAnnouncement::Publish(const std::string& devicePath) {
  const fs::path dir = AnnouncementDir();
  if (dir.empty()) return nullptr;
  std::error_code ec;
  fs::create_directory(dir, ec);
  if (ec) return nullptr;
  ::chmod(dir.c_str(), 0700);
  const std::string file = (dir / std::to_string(::getpid())).string();
  // A file of a dead emulator whose process id has come round again is ours now.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  const std::string line = devicePath + "\n";
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    ::close(fd);
    ::unlink(file.c_str());
    return nullptr;
  }
  return std::unique_ptr<PanelAnnouncement>(new PanelAnnouncement(file, fd));
}

PanelAnnouncement::~PanelAnnouncement() {
  ::unlink(file_.c_str());
  ::close(fd_);
}

std::vector<std::string> AnnouncedPanels() {
  const fs::path dir = AnnouncementDir();
  if (dir.empty()) return {};
  std::vector<std::pair<long, std::string>> found;  // process id, device
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Getting the lock means no emulator holds it any more.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      ::close(fd);
      continue;
    }
    std::string text = ReadAll(fd);
    ::close(fd);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (IsDevicePath(text)) found.emplace_back(std::atol(name.c_str()), text);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> devices;
  for (auto& [pid, device] : found) devices.push_back(std::move(device));
  return devices;
}

}  // namespace t16
