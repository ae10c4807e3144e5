// A model of the panel's side of the configuration protocol: the one behind
// t16-panel, and the in-process panel of the link's tests. It is fed the bytes
// that come off the line and gives the answers; time is passed in, so the
// model itself never waits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/frames.h"
#include "image/image_layout.h"

namespace t16 {

// The ways a panel can fail that the installer should be able to try.
struct PanelFaults {
  bool silent = false;        // never answers anything
  bool refuseConfig = false;  // refuses configuration mode (status 5)
  bool wrongAddress = false;  // answers every addressed frame with another address
  int corruptCrc = 0;         // the next N fetched data frames carry a wrong CRC
  bool busyForever = false;   // every data operation stays busy
  bool refuseData = false;    // refuses every data frame (status 2)
  int notAccept = 0;          // the next N data frames are not accepted (status 1)
  bool stayInConfig = false;  // echoes the command to leave configuration mode and stays in it
  // Once block flipBlock is written, its byte flipOffset changes (bit 0
  // inverted): a panel whose memory does not keep what it was sent.
  int flipBlock = -1;
  int flipOffset = 0;
};

struct PanelSettings {
  std::uint32_t address = 0x012345;
  int busyMs = 0;  // how long every data operation keeps the panel busy
  PanelFaults faults;
};

struct PanelAnswer {
  Bytes bytes;
  std::int64_t frameStartUs = 0;  // when the first byte of the frame answered arrived
  std::size_t frameSize = 0;      // the size of the frame answered
};

class PanelEmulator {
 public:
  using Memory = std::array<std::uint8_t, layout::CONFIG_IMAGE_SIZE>;

  explicit PanelEmulator(PanelSettings settings);

  // Bytes as they come off the line; the answers to the frames they complete.
  std::vector<PanelAnswer> Receive(const std::uint8_t* bytes, std::size_t count, std::int64_t nowUs);

  Memory& memory() { return memory_; }
  bool inConfigMode() const { return mode_ == Mode::kConfig || mode_ == Mode::kLeaving; }

  // One line for every operation carried out ("erase", "write block 7", ...).
  std::function<void(const std::string&)> onEvent;
  // After every change of the configuration memory.
  std::function<void()> onMemoryChanged;

 private:
  enum class Mode { kWorking, kEntering, kConfig, kLeaving };

  Bytes Answer(const Bytes& frame, std::int64_t nowUs);
  Bytes AnswerCommand(std::uint8_t command, std::int64_t nowUs);
  Bytes AnswerDataFrame(const Bytes& frame, std::int64_t nowUs);
  std::uint8_t RunOperation(const Bytes& data, std::int64_t nowUs);
  std::uint8_t ModeStatus();
  Bytes FetchAnswer(std::int64_t nowUs);
  std::uint32_t AnswerAddress() const;
  void Event(const std::string& text);

  PanelSettings settings_;
  Memory memory_;
  Mode mode_ = Mode::kWorking;
  bool refusing_ = false;
  Bytes partial_;
  std::int64_t partialStartUs_ = 0;
  std::int64_t busyUntilUs_ = 0;
  bool hasResult_ = false;
  Bytes result_;
};

}  // namespace t16
