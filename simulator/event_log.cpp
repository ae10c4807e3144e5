#include "event_log.h"

namespace t16::sim {

std::string FormatEventLog(const std::vector<EventLine>& lines) {
  std::string text;
  for (const EventLine& line : lines) {
    text += std::to_string(line.cycle);
    text += '\t';
    text += line.text;
    text += '\n';
  }
  return text;
}

WriteResult WriteEventLog(const std::string& path, const std::vector<EventLine>& lines) {
  const std::string text = FormatEventLog(lines);
  return WriteFileReplacing(path, text.data(), text.size());
}

}  // namespace t16::sim
