// The lines a simulation produced (events, messages, state-change reports),
// kept for the simulator window, and as a text file an installer can keep
// with a program: one line each, its cycle number first, UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_write.h"

namespace t16::sim {

struct EventLine {
  std::uint64_t cycle = 0;
  std::string text;  // UTF-8
};

// The latest lines up to a limit: a program that writes a line every cycle,
// run as fast as the window can go, would otherwise fill the memory within
// minutes. The oldest lines go first; how many went is counted.
class EventLog {
 public:
  // Far more than anyone reads in the window, a few dozen megabytes at most.
  static constexpr std::size_t kDefaultLimit = 100'000;

  explicit EventLog(std::size_t limit = kDefaultLimit) : limit_(limit == 0 ? 1 : limit) {}

  void Add(std::uint64_t cycle, std::string_view text);
  // Forgets every line and gives their memory back.
  void Clear();

  std::size_t size() const { return lines_.size(); }
  std::size_t limit() const { return limit_; }
  // Line i of those kept, 0 the oldest.
  const EventLine& at(std::size_t i) const { return lines_[i]; }
  const std::deque<EventLine>& lines() const { return lines_; }
  // Lines added and lines dropped for the limit since the last Clear.
  std::uint64_t added() const { return added_; }
  std::uint64_t dropped() const { return added_ - lines_.size(); }

 private:
  std::size_t limit_;
  std::deque<EventLine> lines_;
  std::uint64_t added_ = 0;
};

// "cycle<TAB>text", as t16c simulate prints them, oldest first.
std::string FormatEventLog(const std::vector<EventLine>& lines);
std::string FormatEventLog(const EventLog& log);
// Writes the lines the log keeps.
WriteResult WriteEventLog(const std::string& path, const EventLog& log);

}  // namespace t16::sim
