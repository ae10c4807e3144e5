/*
 * Keeps the newest simulation lines in a queue, and turns them into tab-separated text for display
 * or for a file.
 */
#include "simulator/event_log.h"

namespace t16::sim {
namespace {

template <class Lines>
std::string Format(const Lines& lines) {
  std::string text;
  for (const EventLine& line : lines) {
    text += std::to_string(line.cycle);
    text += '\t';
    text += line.text;
    text += '\n';
  }
  return text;
}

}  // namespace

void EventLog::Add(std::uint64_t cycle, std::string_view text) {
  // Making room first keeps the size within the limit; the constructor's minimum of 1 ensures a
  // full log has a front line to drop.
  if (lines_.size() == limit_) lines_.pop_front();
  lines_.push_back({cycle, std::string(text)});
  ++added_;
}

void EventLog::Clear() {
  // clear() would keep the deque's blocks; a fresh deque gives them back.
  std::deque<EventLine>().swap(lines_);
  added_ = 0;
}

std::string FormatEventLog(const std::vector<EventLine>& lines) { return Format(lines); }
std::string FormatEventLog(const EventLog& log) { return Format(log.lines()); }

WriteResult WriteEventLog(const std::string& path, const EventLog& log) {
  const std::string text = FormatEventLog(log);
  return WriteFileReplacing(path, text.data(), text.size());
}

}  // namespace t16::sim
