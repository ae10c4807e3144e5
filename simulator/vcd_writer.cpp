#include "simulator/vcd_writer.h"

#include "image/cp1251.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <utility>

namespace t16::sim {

using namespace panel;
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

// Russian to Latin for the names of a dump, whose readers take only
// [A-Za-z_][A-Za-z0-9_$]*: one spelling per lower-case letter, the capital
// written with its first letter capital. The other Cyrillic letters of
// Windows-1251 follow their own languages' usual Latin forms.
struct Latin {
  char32_t letter;
  const char* latin;
};
constexpr Latin kTransliteration[] = {
    {U'а', "a"},  {U'б', "b"},  {U'в', "v"},  {U'г', "g"},  {U'д', "d"},    {U'е', "e"},  {U'ё', "yo"},
    {U'ж', "zh"}, {U'з', "z"},  {U'и', "i"},  {U'й', "y"},  {U'к', "k"},    {U'л', "l"},  {U'м', "m"},
    {U'н', "n"},  {U'о', "o"},  {U'п', "p"},  {U'р', "r"},  {U'с', "s"},    {U'т', "t"},  {U'у', "u"},
    {U'ф', "f"},  {U'х', "kh"}, {U'ц', "ts"}, {U'ч', "ch"}, {U'ш', "sh"},   {U'щ', "shch"}, {U'ъ', ""},
    {U'ы', "y"},  {U'ь', ""},   {U'э', "e"},  {U'ю', "yu"}, {U'я', "ya"},
    {U'і', "i"},  {U'ї', "yi"}, {U'є', "ye"}, {U'ґ', "g"},  {U'ў', "u"},    {U'ј', "j"},  {U'љ', "lj"},
    {U'њ', "nj"}, {U'ђ', "dj"}, {U'ћ', "c"},  {U'џ', "dz"}, {U'ѓ', "g"},    {U'ќ', "k"},  {U'ѕ', "dz"},
};

// The lower-case letter of a Cyrillic capital: А..Я, then Ѐ..Џ.
char32_t LowerCyrillic(char32_t cp) {
  if (cp >= U'А' && cp <= U'Я') return cp + 0x20;
  if (cp >= 0x0400 && cp <= 0x040F) return cp + 0x50;
  if (cp == U'Ґ') return U'ґ';
  return cp;
}

bool IsIdentifierChar(char32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_' || cp == '$';
}

// A name (UTF-8) as a dump's identifier: Latin letters, digits, '_' and '$'
// kept, Cyrillic transliterated, anything else '_'; a leading digit or '$'
// gets a '_' before it.
std::string IdentifierSpelling(std::string_view name) {
  std::string id;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = DecodeUtf8(name, i).value_or(U'?');
    if (IsIdentifierChar(cp)) {
      id += static_cast<char>(cp);
      continue;
    }
    const char32_t lower = LowerCyrillic(cp);
    const Latin* latin = std::find_if(std::begin(kTransliteration), std::end(kTransliteration),
                                      [&](const Latin& l) { return l.letter == lower; });
    if (latin == std::end(kTransliteration)) {
      id += '_';
      continue;
    }
    std::string spelled = latin->latin;
    if (lower != cp && !spelled.empty()) spelled[0] = static_cast<char>(spelled[0] - 'a' + 'A');
    id += spelled;
  }
  if (id.empty() || (id[0] >= '0' && id[0] <= '9') || id[0] == '$') id.insert(id.begin(), '_');
  return id;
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

// A name as a quoted string of ASCII, whatever it holds: GTKWave's loader
// stops at the first byte past 0x7F anywhere in a dump, a comment too, so
// the program's own spelling goes in as JSON writes it ("\u0437\u043e...").
std::string AsciiQuoted(std::string_view name) {
  std::string out = "\"";
  char unit[16];  // room for any unsigned, as the compiler cannot see that code < 0x10000
  auto escape = [&](unsigned code) {
    std::snprintf(unit, sizeof unit, "\\u%04x", code);
    out += unit;
  };
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = DecodeUtf8(name, i).value_or(0xFFFD);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
      escape(static_cast<unsigned>(cp));
    } else {
      escape(0xD800 + ((cp - 0x10000) >> 10));
      escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out + "\"";
}

// The names declared in one scope, each unique: a spelling taken already
// gets "_2", "_3"... A name spelled otherwise than written has its own
// spelling in a comment before its declaration, for the reader to find.
class ScopeNames {
 public:
  // The declaration's reference for name, after its comment when it needs one.
  std::string Declare(const std::string& name, std::string& out) {
    const std::string base = IdentifierSpelling(name);
    std::string id = base;
    for (int n = 2; !taken_.insert(id).second; ++n) id = base + "_" + std::to_string(n);
    if (id != name) out += "$comment " + id + ": " + AsciiQuoted(name) + " $end\n";
    return id;
  }

 private:
  std::set<std::string> taken_;
};

}  // namespace

VcdWriter::VcdWriter(const SimModel& model, VcdOutput output) : output_(std::move(output)) {
  pending_ = "$version t16c simulate $end\n$timescale 1 ms $end\n$scope module panel $end\n";
  auto declare = [this, &model](std::size_t ray, std::vector<TraceSignal> signals) {
    ScopeNames names;
    for (TraceSignal& signal : signals) {
      const SignalProbe probe = ProbeOf(model, ray, signal);
      Variable variable{ray, std::move(signal), IdentifierOf(variables_.size()), probe};
      const std::string reference = names.Declare(variable.signal.name, pending_);
      pending_ += "$var wire " + std::to_string(SignalWidth(variable.signal)) + " " + variable.id + " " + reference +
                  " $end\n";
      variables_.push_back(std::move(variable));
    }
  };
  ScopeNames scopes;
  pending_ += "$scope module " + scopes.Declare("globals", pending_) + " $end\n";
  declare(kRayCount, GlobalSignals(model));
  pending_ += "$upscope $end\n";
  for (std::size_t ray = 0; ray < kRayCount; ++ray) {
    if (!model.rays[ray].registered) continue;
    const std::string scope = "ray" + std::to_string(ray) + "_" + Cp1251ToUtf8(model.rays[ray].function.name.view());
    pending_ += "$scope module " + scopes.Declare(scope, pending_) + " $end\n";
    declare(ray, RaySignals(model, ray));
    pending_ += "$upscope $end\n";
  }
  pending_ += "$upscope $end\n$enddefinitions $end\n";
  last_.assign(variables_.size(), -1);
}

bool VcdWriter::Sample(const SimModel& model) {
  if (failed_) return false;
  if (sampled_) time_ += model.settings.cycleTime;
  std::string changes;
  for (std::size_t v = 0; v < variables_.size(); ++v) {
    const Variable& variable = variables_[v];
    const std::uint8_t value = sim::Sample(model, variable.probe);
    if (last_[v] == value) continue;
    last_[v] = value;
    changes += ValueText(SignalWidth(variable.signal), value, variable.id);
  }
  if (!sampled_) {
    pending_ += "#" + std::to_string(time_) + "\n$dumpvars\n" + changes + "$end\n";
    sampled_ = true;
  } else if (!changes.empty()) {
    pending_ += "#" + std::to_string(time_) + "\n" + changes;
    stamped_ = time_;
  }
  return pending_.size() < kPieceSize || Flush();
}

bool VcdWriter::Finish() {
  // A reader takes the dump to end at its last stamp: without this one the
  // cycles after the last change would be cut off. Samples may follow.
  if (sampled_ && stamped_ != time_) pending_ += "#" + std::to_string(time_) + "\n";
  stamped_ = time_;
  return !failed_ && Flush();
}

void VcdRecording::Start(const SimModel& model) {
  held_.clear();
  cut_ = false;
  writer_.emplace(model, [this](std::string_view piece) {
    if (held_.size() + piece.size() > limit_) {
      cut_ = true;
      return false;
    }
    held_.append(piece);
    return true;
  });
  writer_->Sample(model);
}

void VcdRecording::Sample(const SimModel& model) {
  if (writer_) writer_->Sample(model);
}

const std::string& VcdRecording::Text() {
  if (writer_) writer_->Finish();
  return held_;
}

bool VcdWriter::Flush() {
  // After one failure the output is not called again.
  failed_ = failed_ || !output_(pending_);
  pending_.clear();
  return !failed_;
}

}  // namespace t16::sim
