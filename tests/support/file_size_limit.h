// Makes every file write of this process fail past a few bytes, as a full
// disk would, for as long as the object lives. Unlike a read-only folder it
// stops root too. Windows has no such limit for a process: there the cases
// that need one are skipped (kAvailable).
#pragma once

#if defined(_WIN32)

namespace t16::testing {

class FileSizeLimit {
 public:
  static constexpr bool kAvailable = false;
  static constexpr unsigned long long kUnlimited = ~0ull;
  explicit FileSizeLimit(unsigned long long bytes) : active_(bytes == kUnlimited) {}
  bool active() const { return active_; }

 private:
  bool active_;
};

}  // namespace t16::testing

#else

#include <sys/resource.h>

#include <csignal>

namespace t16::testing {

class FileSizeLimit {
 public:
  static constexpr bool kAvailable = true;
  static constexpr rlim_t kUnlimited = RLIM_INFINITY;
  explicit FileSizeLimit(rlim_t bytes) {
    active_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    active_ = active_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool active_ = false;
};

}  // namespace t16::testing

#endif
