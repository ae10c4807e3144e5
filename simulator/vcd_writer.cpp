/*
 * Turns samples of the model into the text of a value change dump. The constructor collects the
 * declarations in pending_, Sample appends the signals that differ from last_, and Flush hands the
 * text to the output. Finish must follow the last Sample, or the text still held is not written.
 * The set of rays and signals is fixed at construction.
 */
#include "simulator/vcd_writer.h"

#include "image/cp1251.h"

#include <utility>

namespace t16::sim {
namespace {

// Identifiers are short runs of the printable characters '!' to '~'.
std::string IdentifierOf(std::size_t n) {
  std::string id;
  do {
    // Digits in base 94, lowest first: 0 gives "!", 93 gives "~" and 94 gives "!" followed by a
    // double quote.
    id += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n > 0);
  return id;
}

// A reference in a dump is one word.
std::string WordOf(std::string name) {
  for (char& c : name) {
    if (c == ' ' || c == '\t') c = '_';
  }
  return name.empty() ? "_" : name;
}

std::string ValueText(int width, std::uint8_t value, const std::string& id) {
  // A single bit stands directly before its identifier, a vector needs a space: width 3 and value
  // 5 give "b101 " and the identifier.
  if (width == 1) return std::string(1, value ? '1' : '0') + id + "\n";
  std::string bits = "b";
  for (int bit = width - 1; bit >= 0; --bit) bits += (value >> bit) & 1 ? '1' : '0';
  return bits + " " + id + "\n";
}

// Pieces of about this size go to the output: few enough calls for a long
// run, little enough memory held.
constexpr std::size_t kPieceSize = 64 * 1024;

}  // namespace

VcdWriter::VcdWriter(const SimModel& model, VcdOutput output) : output_(std::move(output)) {
  pending_ = "$version t16c simulate $end\n$timescale 1 ms $end\n$scope module panel $end\n";
  auto declare = [this](std::size_t ray, std::vector<TraceSignal> signals) {
    for (TraceSignal& signal : signals) {
      Variable variable{ray, std::move(signal), IdentifierOf(variables_.size())};
      pending_ += "$var wire " + std::to_string(SignalWidth(variable.signal)) + " " + variable.id + " " +
                 WordOf(variable.signal.name) + " $end\n";
      variables_.push_back(std::move(variable));
    }
  };
  pending_ += "$scope module globals $end\n";
  // kRayCount, one past the last ray, marks the global signals.
  declare(kRayCount, GlobalSignals(model));
  pending_ += "$upscope $end\n";
  for (std::size_t ray = 0; ray < kRayCount; ++ray) {
    if (!model.rays[ray].registered) continue;
    pending_ += "$scope module ray" + std::to_string(ray) + "_" + WordOf(Cp1251ToUtf8(model.rays[ray].function.name.view())) +
               " $end\n";
    declare(ray, RaySignals(model, ray));
    pending_ += "$upscope $end\n";
  }
  pending_ += "$upscope $end\n$enddefinitions $end\n";
  // No byte equals -1, so the first Sample writes every variable.
  last_.assign(variables_.size(), -1);
}

bool VcdWriter::Sample(const SimModel& model) {
  if (failed_) return false;
  // Time advances even when nothing changed, so the next stamp counts the quiet cycles too.
  if (sampled_) time_ += model.settings.cycleTime;
  std::string changes;
  for (std::size_t v = 0; v < variables_.size(); ++v) {
    const Variable& variable = variables_[v];
    const std::uint8_t value = SampleOf(model, variable.ray, variable.signal);
    if (last_[v] == value) continue;
    last_[v] = value;
    changes += ValueText(SignalWidth(variable.signal), value, variable.id);
  }
  if (!sampled_) {
    pending_ += "#" + std::to_string(time_) + "\n$dumpvars\n" + changes + "$end\n";
    sampled_ = true;
  } else if (!changes.empty()) {
    pending_ += "#" + std::to_string(time_) + "\n" + changes;
  }
  // True while the text is only being collected; an output failure shows at a later flush.
  return pending_.size() < kPieceSize || Flush();
}

bool VcdWriter::Finish() { return !failed_ && Flush(); }

bool VcdWriter::Flush() {
  // After one failure the output is not called again.
  failed_ = failed_ || !output_(pending_);
  pending_.clear();
  return !failed_;
}

}  // namespace t16::sim
