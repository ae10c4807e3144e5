// In-process stand-ins for the line: a clock that advances only when the link
// waits, and a port whose far end is a function of the frames written to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "link/frames.h"
#include "image/image.h"
#include "link/panel_emulator.h"
#include "link/serial_port.h"

namespace t16::testing {

class FakeClock : public Clock {
 public:
  std::int64_t NowUs() const override { return now; }
  void SleepMs(int ms) override {
    now += std::int64_t{ms} * 1000;
    sleptMs += ms;
  }
  void AdvanceUs(std::int64_t us) { now += us; }

  std::int64_t now = 0;
  std::int64_t sleptMs = 0;
};

// The far end answers every frame written with zero or more byte strings,
// each arriving once the frame would have crossed a 9600-baud line. Reads keep
// the port's time-outs on the fake clock.
class FakePort : public SerialPort {
 public:
  using Responder = std::function<std::vector<Bytes>(const Bytes& frame, std::int64_t nowUs)>;

  FakePort(FakeClock& clock, Responder responder) : clock_(clock), responder_(std::move(responder)) {}

  void SetResponder(Responder responder) { responder_ = std::move(responder); }

  bool Open(const std::string& name) override {
    openedNames.push_back(name);
    open_ = failOpenWith == PortOpenError::kNone;
    return open_;
  }
  PortOpenError openError() const override { return open_ ? PortOpenError::kNone : failOpenWith; }
  void Close() override {
    open_ = false;
    ++closeCount;
  }
  bool IsOpen() const override { return open_; }

  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    Bytes frame(bytes, bytes + count);
    written.push_back(frame);
    // A late answer lands just after the next frame went out: past every
    // purge of the input that comes with writing, ahead of the next answer.
    for (auto& answer : late_) {
      for (std::uint8_t b : answer) incoming_.push_back({clock_.now + 1, b});
    }
    late_.clear();
    // A line that echoes gives every byte back as it crosses, ahead of the answer.
    for (std::size_t i = 0; echo && i < count; ++i) {
      incoming_.push_back({clock_.now + static_cast<std::int64_t>(i + 1) * kLineByteUs, bytes[i]});
    }
    const std::int64_t arrival = clock_.now + static_cast<std::int64_t>(count) * kLineByteUs;
    const bool late = answerLate && answerLate(written.size() - 1);
    for (auto& answer : responder_(frame, arrival)) {
      if (late) {
        late_.push_back(std::move(answer));
        continue;
      }
      for (std::uint8_t b : answer) incoming_.push_back({arrival, b});
    }
    return std::min(count, writeLimit);
  }

  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    const std::int64_t deadline = clock_.now + kReadTotalTimeoutMs * 1000;
    std::size_t got = 0;
    while (got < capacity) {
      if (incoming_.empty() || incoming_.front().arrivalUs > deadline) break;
      if (incoming_.front().arrivalUs > clock_.now) {
        if (got > 0 && incoming_.front().arrivalUs > clock_.now + kReadIntervalTimeoutMs * 1000) break;
        clock_.now = incoming_.front().arrivalUs;
      }
      buffer[got++] = incoming_.front().byte;
      incoming_.pop_front();
    }
    if (got < capacity) clock_.now = got == 0 ? deadline : std::min(deadline, clock_.now + kReadIntervalTimeoutMs * 1000);
    return got;
  }

  void DiscardInput() override {
    while (!incoming_.empty() && incoming_.front().arrivalUs <= clock_.now) incoming_.pop_front();
  }
  void DrainOutput() override {}

  // The frames written, in order, and the frames of one kind and command.
  std::vector<Bytes> written;
  std::vector<std::string> openedNames;
  PortOpenError failOpenWith = PortOpenError::kNone;
  int closeCount = 0;
  std::size_t writeLimit = SIZE_MAX;
  bool echo = false;  // every frame written comes back
  // Whether the answers to the n-th frame written (from 0) come late: after
  // the read that waited for them, behind the next frame.
  std::function<bool(std::size_t n)> answerLate;

  static constexpr std::int64_t kLineByteUs = 11 * 1000000 / 9600;

 private:
  struct Incoming {
    std::int64_t arrivalUs;
    std::uint8_t byte;
  };

  FakeClock& clock_;
  Responder responder_;
  std::deque<Incoming> incoming_;
  std::vector<Bytes> late_;
  bool open_ = false;
};

// A far end that answers the n-th frame with the n-th entry of a script;
// an empty entry, or the end of the script, is silence.
inline FakePort::Responder Script(std::vector<Bytes> answers) {
  auto shared = std::make_shared<std::deque<Bytes>>(answers.begin(), answers.end());
  return [shared](const Bytes&, std::int64_t) -> std::vector<Bytes> {
    if (shared->empty()) return {};
    Bytes answer = std::move(shared->front());
    shared->pop_front();
    if (answer.empty()) return {};
    return {answer};
  };
}

// A sealed image of random bytes: every block differs from every other.
inline ConfigImage RandomImage(unsigned seed) {
  ConfigImage image;
  std::mt19937 random(seed);
  for (auto& b : image.bytes) b = static_cast<std::uint8_t>(random());
  SealImage(image);
  return image;
}

// A far end that is the panel model.
inline FakePort::Responder PanelEnd(PanelEmulator& panel) {
  return [&panel](const Bytes& frame, std::int64_t nowUs) {
    std::vector<Bytes> answers;
    for (auto& answer : panel.Receive(frame.data(), frame.size(), nowUs)) answers.push_back(std::move(answer.bytes));
    return answers;
  };
}

}  // namespace t16::testing
