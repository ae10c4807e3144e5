// t16c dump CODEFILE: a code file as an engineer reads it. The head, the
// messages and events, the ray-function blocks with their parameters, then
// every command list, one command a line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "image/text_forms.h"
#include "image/cp1251.h"
#include "platform/console.h"
#include "platform/file_read.h"
#include "image/image.h"
#include "image/image_layout.h"
#include "image/opcodes.h"
#include "platform/utf8_path.h"

namespace t16::cli {
namespace {

using namespace layout;

// Parameter types 1..5 by the keyword that declares them.
constexpr const char* kParameterTypeNames[] = {"?", "SHL", "KEY", "OUT", "FLAG", "TIME"};

// A text of the image: a damaged or hand-made file may hold control bytes,
// which must not reach the terminal.
std::string Quoted(const ConfigImage& image, std::size_t offset, std::size_t width) {
  return "\"" + PrintableText(Cp1251ToUtf8(image.Text(offset, width))) + "\"";
}

std::string OperandText(CommandRecordView record, std::size_t n) {
  const std::uint32_t opcode = record.Opcode();
  if (opcode >= kOpcodeCount) return "data " + std::to_string(record.L());
  auto byte = [&](const char* name, unsigned value) { return std::string(name) + "=" + std::to_string(value); };
  const std::string a = byte("A", record.A()), b = byte("B", record.B()), c = byte("C", record.C()),
                    d = byte("D", record.D()), w1 = byte("W1", record.W1()), w2 = byte("W2", record.W2());
  switch (OpcodeOperands(opcode)) {
    case OperandShape::kNone: return "";
    case OperandShape::kSkip: return "n=" + std::to_string(record.W1()) + " -> " + std::to_string(n + record.W1() + 1);
    case OperandShape::kA: return a;
    case OperandShape::kAB: return a + " " + b;
    case OperandShape::kABC: return a + " " + b + " " + c;
    case OperandShape::kABCD: return a + " " + b + " " + c + " " + d;
    case OperandShape::kL: return byte("L", record.L());
    case OperandShape::kW1: return w1;
    case OperandShape::kW1W2: return w1 + " " + w2;
    case OperandShape::kW1C: return w1 + " " + c;
    case OperandShape::kW1D: return w1 + " " + d;
    case OperandShape::kW1CD: return w1 + " " + c + " " + d;
  }
  return "";
}

// One command list from its start to its end-of-list command; a list that
// runs off the command area (a damaged file) stops at its last record.
void PrintCommandList(const ConfigImage& image, const std::string& title, std::size_t start) {
  PrintText(stdout, "\ncommands of %s, from %zu:\n", title.c_str(), start);
  for (std::size_t n = start; n <= LAST_COMMAND_INDEX; ++n) {
    const CommandRecordView record = image.Command(n);
    const std::uint32_t opcode = record.Opcode();
    const std::string name = opcode < kOpcodeCount ? std::string(OpcodeName(opcode)) : "opcode " + std::to_string(opcode);
    const std::string operands = OperandText(record, n);
    PrintText(stdout, "%6zu  %s%s%s\n", n, name.c_str(), operands.empty() ? "" : " ", operands.c_str());
    if (opcode == EndOfCommandSet) break;
  }
}

void PrintHead(const ConfigImage& image) {
  PrintText(stdout, "version %u.%u\n", image.U8(VERSION_MAJOR_OFFSET), image.U8(VERSION_MINOR_OFFSET));
  PrintText(stdout, "name %s\n", Quoted(image, CONFIG_NAME_OFFSET, CONFIG_NAME_SIZE).c_str());
  PrintText(stdout, "global timers %u, global flags %u\n", image.U16(GLOBAL_TIMER_COUNT_OFFSET),
              image.U16(GLOBAL_FLAG_COUNT_OFFSET));
  PrintText(stdout, "checksum 0x%04X\n", image.StoredCrc());
}

// A record whose type is still "no message" was never declared.
void PrintMessages(const ConfigImage& image) {
  PrintText(stdout, "\nmessages:\n");
  for (std::size_t k = 0; k < MESSAGE_COUNT; ++k) {
    const std::size_t at = MessageRecordOffset(k);
    if (image.U8(at + MESSAGE_TYPE_OFFSET) == MESSAGE_TYPE_NONE) continue;
    PrintText(stdout, "  %zu %s %s number %u sound %u type %u\n", k,
                Quoted(image, at + MESSAGE_TEXT1_OFFSET, MESSAGE_TEXT1_SIZE).c_str(),
                Quoted(image, at + MESSAGE_TEXT2_OFFSET, MESSAGE_TEXT2_SIZE).c_str(),
                image.U16(at + MESSAGE_NUMBER_OFFSET), image.U8(at + MESSAGE_SOUND_OFFSET),
                image.U8(at + MESSAGE_TYPE_OFFSET));
  }
}

// An event with neither text is indistinguishable from an empty record.
void PrintEvents(const ConfigImage& image) {
  PrintText(stdout, "\nevents:\n");
  for (std::size_t k = 0; k < EVENT_COUNT; ++k) {
    const std::size_t at = EventRecordOffset(k);
    if (image.Text(at + EVENT_TEXT1_OFFSET, EVENT_TEXT1_SIZE).empty() &&
        image.Text(at + EVENT_TEXT2_OFFSET, EVENT_TEXT2_SIZE).empty()) {
      continue;
    }
    PrintText(stdout, "  %zu %s %s\n", k, Quoted(image, at + EVENT_TEXT1_OFFSET, EVENT_TEXT1_SIZE).c_str(),
                Quoted(image, at + EVENT_TEXT2_OFFSET, EVENT_TEXT2_SIZE).c_str());
  }
}

// A block that a ray function closed has its start (commands begin at 1).
bool RayBlockUsed(const ConfigImage& image, std::size_t f) {
  return image.U16(RayBlockOffset(f) + RAY_START_OFFSET) != 0;
}

void PrintRayFunctions(const ConfigImage& image) {
  PrintText(stdout, "\nray functions:\n");
  for (std::size_t f = 0; f < RAY_FUNCTION_COUNT; ++f) {
    if (!RayBlockUsed(image, f)) continue;
    const std::size_t block = RayBlockOffset(f);
    PrintText(stdout, "  %zu %s local timers %u, local flags %u, start %u\n", f,
                Quoted(image, block + RAY_TYPE_NAME_OFFSET, RAY_TYPE_NAME_SIZE).c_str(),
                image.U8(block + LOCAL_TIMER_COUNT_OFFSET), image.U8(block + LOCAL_FLAG_COUNT_OFFSET),
                image.U16(block + RAY_START_OFFSET));
    for (std::size_t p = 0; p < PARAMETER_COUNT; ++p) {
      const std::size_t at = ParameterRecordOffset(f, p);
      const unsigned type = image.U8(at + PARAMETER_TYPE_OFFSET);
      if (type == 0) continue;
      const char* typeName = type < std::size(kParameterTypeNames) ? kParameterTypeNames[type] : "?";
      PrintText(stdout, "    parameter %zu %s %s %s\n", p, typeName,
                  Quoted(image, at + PARAMETER_TITLE_OFFSET, PARAMETER_TITLE_SIZE).c_str(),
                  Quoted(image, at + PARAMETER_DESCRIPTION_OFFSET, PARAMETER_DESCRIPTION_SIZE).c_str());
    }
  }
}

// Before, each ray function, After: the order the panel runs them in. A
// function the program does not define starts at record 0, the permanent
// end of list, and has no list of its own to show.
void PrintCommandLists(const ConfigImage& image) {
  if (const std::size_t before = image.U16(BEFORE_START_OFFSET)) PrintCommandList(image, "Before", before);
  for (std::size_t f = 0; f < RAY_FUNCTION_COUNT; ++f) {
    if (!RayBlockUsed(image, f)) continue;
    const std::size_t block = RayBlockOffset(f);
    PrintCommandList(image,
                     "ray function " + std::to_string(f) + " " +
                         Quoted(image, block + RAY_TYPE_NAME_OFFSET, RAY_TYPE_NAME_SIZE),
                     image.U16(block + RAY_START_OFFSET));
  }
  if (const std::size_t after = image.U16(AFTER_START_OFFSET)) PrintCommandList(image, "After", after);
}

int RunDump(const CLI::App& sub, const std::vector<std::string>& files) {
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty()) return UsageError("unknown option " + QuotedInput(left.options[0]));
  if (files.empty()) return UsageError("no CODEFILE given");
  if (files.size() > 1 || !left.others.empty()) return UsageError("more than one CODEFILE");
  const std::string& path = files[0];

  const ReadResult read = ReadFileWhole(path, CONFIG_IMAGE_SIZE);
  if (read.status != ReadStatus::kOk && read.status != ReadStatus::kTooLarge) return InputError(path, read);
  auto image = std::make_unique<ConfigImage>();
  if (const int status = LoadCodeFile(path, read, *image)) return status;

  PrintHead(*image);
  PrintMessages(*image);
  PrintEvents(*image);
  PrintRayFunctions(*image);
  PrintCommandLists(*image);
  return 0;
}

}  // namespace

Command AddDump(CLI::App& sub) {
  auto files = std::make_shared<std::vector<std::string>>();
  sub.add_option("CODEFILE", *files);
  return [&sub, files] { return RunDump(sub, *files); };
}

}  // namespace t16::cli
