// Whole transfers through a pseudo-terminal against t16-panel, with the
// system's serial port: the first blocks of a write at the line's own pace, the
// rest with the panel and the computer's side sped up alike.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/link/fake_link.h"
#include "image/image.h"
#include "tests/link/panel_process.h"
#include "tests/link/speed_up.h"
#include "tests/link/user_terminal.h"
#include "link/serial_port.h"
#include "link/sped_up_link.h"
#include "link/transfer.h"

namespace t16 {
namespace {

using testing::PanelProcess;
using testing::RandomImage;
using testing::SpedUp;
using testing::kSpeedUp;
namespace fs = std::filesystem;

// The waits the protocol asks for: every sleep, and the time-out that ended
// every read that came back short.
class CountingClock : public ScaledClock {
 public:
  explicit CountingClock(int factor) : ScaledClock(factor) {}
  void SleepMs(int ms) override {
    sleptMs += ms;
    ScaledClock::SleepMs(ms);
  }
  std::int64_t sleptMs = 0;
};

// A port that hands every call to another; the tests' ports below change one.
class ForwardingPort : public SerialPort {
 public:
  explicit ForwardingPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}
  bool Open(const std::string& name) override { return port_->Open(name); }
  PortOpenError openError() const override { return port_->openError(); }
  void Close() override { port_->Close(); }
  bool IsOpen() const override { return port_->IsOpen(); }
  std::size_t Write(const std::uint8_t* b, std::size_t n) override { return port_->Write(b, n); }
  std::size_t Read(std::uint8_t* b, std::size_t n) override { return port_->Read(b, n); }
  void DiscardInput() override { port_->DiscardInput(); }
  void DrainOutput() override { port_->DrainOutput(); }

 private:
  std::unique_ptr<SerialPort> port_;
};

// Counts the time-out that ended each read which came back short, at the
// line's own time-outs.
class CountingPort : public ForwardingPort {
 public:
  using ForwardingPort::ForwardingPort;
  std::size_t Read(std::uint8_t* b, std::size_t n) override {
    const std::size_t got = ForwardingPort::Read(b, n);
    if (got == 0) timeoutsMs += kReadTotalTimeoutMs;
    else if (got < n) timeoutsMs += kReadIntervalTimeoutMs;
    return got;
  }
  std::int64_t timeoutsMs = 0;
};

struct Outcome {
  int result = -1;
  std::vector<std::string> stages, messages;
  int blocks = 0;
  double wallMs = 0;
  std::int64_t prescribedMs = 0;
};

// speedUp: the factor the panel was started with.
Outcome Transfer(const std::string& port, TransferMode mode, std::uint8_t* image, int findTimeoutMs = 5000,
                 int cancelAfterBlock = 0, int speedUp = kSpeedUp, bool verify = false) {
  Outcome outcome;
  CountingClock clock(speedUp);
  // Sped up, the panel is waited for as long as a busy machine keeps it; at
  // the line's own pace the port keeps its time-outs, whose pace is measured.
  CountingPort serial(speedUp > 1 ? MakeSpedUpSerialPort(speedUp) : MakeSystemSerialPort());
  TransferRequest request{
      .portName = port, .mode = mode, .image = image, .verify = verify, .findTimeoutMs = findTimeoutMs};
  TransferWorker* self = nullptr;
  TransferCallbacks callbacks;
  callbacks.stage = [&](TransferStage s) { outcome.stages.push_back(StageText(s)); };
  callbacks.message = [&](const std::string& m) { outcome.messages.push_back(m); };
  callbacks.progress = [&](int position, int) {
    outcome.blocks = position;
    if (position == cancelAfterBlock) self->cancel = true;
  };
  TransferWorker worker(serial, clock, request, callbacks);
  self = &worker;
  worker.started = true;
  const auto begin = std::chrono::steady_clock::now();
  outcome.result = worker.Run();
  outcome.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  outcome.prescribedMs = clock.sleptMs + serial.timeoutsMs;
  return outcome;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A panel's image file in dir holding image.
fs::path ImageFile(const fs::path& dir, const ConfigImage& image) {
  const fs::path file = dir / "panel.dat";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size());
  return file;
}

fs::path TempDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("t16-link-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(PtyTransfer, FullWriteLandsInThePanelsImage) {
  const fs::path dir = TempDir("write");
  const fs::path file = dir / "panel.dat";
  PanelProcess panel(SpedUp({"--image", file.string()}));
  ASSERT_FALSE(panel.path.empty());
  ConfigImage image = RandomImage(3);

  const Outcome outcome = Transfer(panel.path, TransferMode::kWrite, image.bytes.data());
  const auto log = panel.Stop();
  ASSERT_EQ(outcome.result, LINK_OK);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.blocks, 112);
  const auto held = ReadFile(file);
  EXPECT_TRUE(held == std::vector<std::uint8_t>(image.bytes.begin(), image.bytes.end()));
  EXPECT_EQ(log.back(), "working mode");
  fs::remove_all(dir);
}

// The one test on real time: the first blocks of a write at the line's own
// pace, against a panel that answers as soon as the line allows, take the
// waits the protocol asks for (its sleeps and the time-outs that ended its
// reads), and not much more. A busy machine can only make them longer, so
// the bound above is loose and the one below is not.
TEST(PtyTransfer, WriteKeepsThePrescribedPace) {
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());
  ConfigImage image = RandomImage(3);
  constexpr int kTimedBlocks = 10;

  const Outcome outcome = Transfer(panel.path, TransferMode::kWrite, image.bytes.data(), 5000, kTimedBlocks, 1);
  const auto log = panel.Stop();
  ASSERT_EQ(outcome.result, LINK_CANCELLED);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{kMessagePartlyWritten});
  // The block under way when the cancel came is finished.
  EXPECT_EQ(testing::CountStarting(log, "write block"), kTimedBlocks + 1);
  EXPECT_EQ(log.back(), "working mode");

  std::printf("%d blocks of a write: %.0f ms wall, %lld ms of prescribed waits\n", kTimedBlocks + 1, outcome.wallMs,
              static_cast<long long>(outcome.prescribedMs));
  ::testing::Test::RecordProperty("wall_ms", static_cast<int>(outcome.wallMs));
  ::testing::Test::RecordProperty("prescribed_ms", static_cast<int>(outcome.prescribedMs));
  // Each block's frame alone is 1 251 ms on the line.
  EXPECT_GT(outcome.prescribedMs, (kTimedBlocks + 1) * 1251);
  const auto prescribed = static_cast<double>(outcome.prescribedMs);
  EXPECT_GE(outcome.wallMs, 0.99 * prescribed);
  EXPECT_LE(outcome.wallMs, 1.3 * prescribed + 1000);
}

TEST(PtyTransfer, FullReadGivesWhatThePanelHolds) {
  const fs::path dir = TempDir("read");
  const ConfigImage held = RandomImage(5);
  const fs::path file = ImageFile(dir, held);
  PanelProcess panel(SpedUp({"--image", file.string()}));
  ASSERT_FALSE(panel.path.empty());

  ConfigImage image;
  const Outcome outcome = Transfer(panel.path, TransferMode::kRead, image.bytes.data());
  panel.Stop();
  ASSERT_EQ(outcome.result, LINK_OK);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_TRUE(image.bytes == held.bytes);
  // The panel did not own the file and was not told to change it.
  EXPECT_TRUE(ReadFile(file) == std::vector<std::uint8_t>(held.bytes.begin(), held.bytes.end()));
  fs::remove_all(dir);
}

// The cores this process may run on (taskset narrows them).
unsigned CoresForUs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return std::max(1, CPU_COUNT(&set));
}

// As many threads spinning as we have cores, for as long as it lives.
class BusyLoops {
 public:
  BusyLoops() {
    const unsigned cores = CoresForUs();
    for (unsigned i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        unsigned long spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) ++spins;
        sink_ += spins;
      });
    }
  }
  ~BusyLoops() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> sink_{0};
  std::vector<std::thread> threads_;
};

// A machine busy with other work: every core spinning while a whole read
// goes on beside them. The read must bring what the panel holds; how long it
// takes is not the question. (The link's own answer to a late panel, on the
// port's real time-outs, is pinned in-process by LateAnswers.)
TEST(PtyTransfer, ReadsHoldBesideBusyLoops) {
  const fs::path dir = TempDir("busy");
  const ConfigImage held = RandomImage(6);
  const fs::path file = ImageFile(dir, held);
  PanelProcess panel(SpedUp({"--image", file.string()}));
  ASSERT_FALSE(panel.path.empty());
  const BusyLoops busy;
  ConfigImage image;
  const Outcome outcome = Transfer(panel.path, TransferMode::kRead, image.bytes.data());
  EXPECT_EQ(outcome.result, LINK_OK) << ::testing::PrintToString(outcome.messages);
  EXPECT_TRUE(image.bytes == held.bytes);
  fs::remove_all(dir);
}

// A panel whose memory changed a byte after it was written: the check read
// back before leaving configuration mode names the block.
TEST(PtyTransfer, VerifyNamesTheBlockThePanelChanged) {
  PanelProcess panel(SpedUp({"--flip-byte-after-write", "42:7"}));
  ASSERT_FALSE(panel.path.empty());
  ConfigImage image = RandomImage(8);
  const Outcome outcome = Transfer(panel.path, TransferMode::kWrite, image.bytes.data(), 5000, 0, kSpeedUp, true);
  const auto log = panel.Stop();
  EXPECT_EQ(outcome.result, LINK_FAILED);
  EXPECT_EQ(outcome.messages,
            std::vector<std::string>{"Проверка записи: блок 42 в приборе отличается от записанного. Запишите "
                                     "конфигурацию заново."});
  EXPECT_EQ(outcome.stages, (std::vector<std::string>{kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase,
                                                      kStageWrite, kStageVerify, kStageLeaveConfig}));
  EXPECT_EQ(testing::CountStarting(log, "read block"), 112);
  EXPECT_EQ(log.back(), "working mode");
}

TEST(PtyTransfer, CancelDuringTheBlocksReturnsThePanelToWorkingMode) {
  PanelProcess panel(SpedUp({}));
  ASSERT_FALSE(panel.path.empty());
  ConfigImage image = RandomImage(9);
  const Outcome outcome = Transfer(panel.path, TransferMode::kWrite, image.bytes.data(), 5000, 2);
  const auto log = panel.Stop();
  EXPECT_EQ(outcome.result, LINK_CANCELLED);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{kMessagePartlyWritten});
  EXPECT_EQ(outcome.stages.back(), kStageLeaveConfig);
  EXPECT_EQ(log, (std::vector<std::string>{"identify", "configuration mode", "erase", "write block 0", "write block 1",
                                           "write block 2", "working mode"}));
}

// A computer put off the processor right after each write, for longer than
// a sped-up panel takes to answer.
class StalledAfterWrite : public ForwardingPort {
 public:
  using ForwardingPort::ForwardingPort;
  std::size_t Write(const std::uint8_t* b, std::size_t n) override {
    const std::size_t written = ForwardingPort::Write(b, n);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return written;
  }
};

// On the emulator's line a frame crosses at once: an answer already in when
// the computer comes to the discard that follows its write is still read.
// (Thrown away, each answer cost the patience's two seconds, and a search
// for the panel shorter than that said "Прибор не отвечает".)
TEST(PtyTransfer, AnswerInBeforeTheDiscardAfterTheWriteIsRead) {
  PanelProcess panel(SpedUp({}));
  ASSERT_FALSE(panel.path.empty());
  PatientPort port(std::make_unique<StalledAfterWrite>(MakeSystemSerialPort(ScaledReadTimeouts(kSpeedUp))));
  ScaledClock clock(kSpeedUp);
  LinkState link{port, clock};
  ASSERT_EQ(OpenPort(link, panel.path), LINK_OK);
  EXPECT_EQ(IdentifyPanel(link), 0x012345u);
  EXPECT_EQ(EnterConfigMode(link), LINK_OK);
  EXPECT_EQ(LeaveConfigMode(link), LINK_OK);
  ClosePort(link);
  EXPECT_EQ(panel.Stop(), (std::vector<std::string>{"identify", "configuration mode", "working mode"}));
}

// Opened once, the port is held; closed, it opens again (on a pseudo-terminal
// the second opening is where a parity setting used to fail).
TEST(PtyPort, OpensExclusivelyAndAgain) {
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());
  const auto first = MakeSystemSerialPort();
  const auto second = MakeSystemSerialPort();
  ASSERT_TRUE(first->Open(panel.path));
  EXPECT_EQ(first->openError(), PortOpenError::kNone);
  EXPECT_FALSE(second->Open(panel.path));
  EXPECT_FALSE(second->IsOpen());
  EXPECT_EQ(second->openError(), PortOpenError::kBusy);
  first->Close();
  EXPECT_TRUE(second->Open(panel.path));
  EXPECT_FALSE(second->Open("/dev/null"));  // not a terminal
  EXPECT_FALSE(second->IsOpen());
  EXPECT_EQ(second->openError(), PortOpenError::kNotSerial);
  EXPECT_FALSE(second->Open("/dev/ttyNoSuchPort"));
  EXPECT_EQ(second->openError(), PortOpenError::kNoSuchPort);
}

// The read time-outs on a line whose far end the test drives itself. A read
// never returns before its time-out; how much later it returns is up to a
// machine that may be busy, so the upper bounds only say that it returned.
TEST(PtyPort, ReadTimeOuts) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const auto port = MakeSystemSerialPort();
  ASSERT_TRUE(port->Open(ptsname(master)));
  // Another look at the same line, to see the bytes arrive.
  const int probe = ::open(ptsname(master), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(probe, 0);
  struct Case {
    const char* name;
    std::size_t waiting;  // bytes already sent by the far end
    std::size_t got;
    double atLeastMs, atMostMs;
  };
  const Case cases[] = {
      {"nothing arrives", 0, 0, 29.5, 2000},
      {"a burst shorter than the buffer", 6, 6, 4.5, 2000},
      {"the buffer fills", 16, 16, 0, 2000},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(c.waiting, 0x41);
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    int arrived = 0;
    for (int polls = 0; polls < 30000 && arrived < static_cast<int>(c.waiting); ++polls) {
      usleep(1000);
      ASSERT_EQ(ioctl(probe, FIONREAD, &arrived), 0);
    }
    ASSERT_EQ(arrived, static_cast<int>(c.waiting)) << c.name;
    std::uint8_t buffer[16];
    const auto begin = std::chrono::steady_clock::now();
    const std::size_t got = port->Read(buffer, sizeof buffer);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_EQ(got, c.got) << c.name;
    EXPECT_GE(ms, c.atLeastMs) << c.name;
    EXPECT_LE(ms, c.atMostMs) << c.name;
  }
  port->Close();
  close(probe);
  close(master);
}

// The address given to t16-panel is decimal, or hexadecimal after 0x; a
// leading zero does not make it octal.
TEST(PtyPanel, AnswersWithTheAddressItWasGiven) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"010", 10}, {"12345", 12345}, {"0x010", 0x10}, {"0X1F", 0x1F}, {"0777", 777}};
  for (const auto& [option, address] : cases) {
    PanelProcess panel({"--address", option});
    ASSERT_FALSE(panel.path.empty()) << option;
    const auto port = MakeSystemSerialPort();
    SteadyClock clock;
    LinkState link{*port, clock};
    ASSERT_EQ(OpenPort(link, panel.path), LINK_OK) << option;
    EXPECT_EQ(IdentifyPanel(link), address) << option;
    ClosePort(link);
  }
}

// On a pseudo-terminal a frame crosses at once: the answer waits for the
// frame's time on a 9600-baud line (11 bits a byte) and a panel's 12 ms to
// act on it, which is what a loaded computer has to come to the discard after
// its write. (Answered after the line time alone, 6 ms, a command's answer
// was thrown away by t16c.exe under Wine on a loaded machine, twice in a row,
// and the write ended in "Ошибка записи".) A busy machine only delays the
// answer, so the bound is checked from below only.
TEST(PtyPanel, AnswersAShortFrameNoSoonerThanItsLineTimeAndItsReaction) {
  const std::pair<const char*, Bytes> cases[] = {
      {"identify", IdentifyRequest()},
      {"query mode", CommandFrame(0x012345, CMD_QUERY_MODE)},
  };
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());
  const auto port = MakeSystemSerialPort();
  ASSERT_TRUE(port->Open(panel.path));
  for (const auto& [name, frame] : cases) {
    SCOPED_TRACE(name);
    const auto soonest = std::chrono::microseconds(static_cast<std::int64_t>(frame.size()) * 11 * 1000000 / 9600) +
                         std::chrono::milliseconds(12);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(port->Write(frame.data(), frame.size()), frame.size());
    std::uint8_t answer[16];
    std::size_t got = 0;
    while (got == 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(5)) {
      got = port->Read(answer, sizeof answer);
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    ASSERT_GT(got, 0u);
    EXPECT_GE(elapsed, soonest) << std::chrono::duration<double, std::milli>(elapsed).count() << " ms";
    while (port->Read(answer, sizeof answer) > 0) {
    }
  }
  port->Close();
}

// The computer's end of a panel's line, raw and not blocking, for a test
// that plays the computer frame by frame; -1 when it does not open.
int OpenRawLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios tio{};
  if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    if (tcsetattr(fd, TCSANOW, &tio) == 0) return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

bool SameLine(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The terminal a user works in is no port: ours (by its own name or as
// /dev/tty) and another session's are refused before anything is set or
// sent, and the terminal stays as it was.
TEST(PtyPort, RefusesAUsersTerminal) {
  testing::UserTerminal terminal;
  ASSERT_FALSE(terminal.path.empty());
  const termios before = terminal.Settings();
  ASSERT_TRUE(before.c_lflag & ECHO);
  const auto refusedInItsSession = [&](const std::string& name) {
    return terminal.RunInItsSession([&] {
      const auto port = MakeSystemSerialPort();
      return !port->Open(name) && port->openError() == PortOpenError::kTerminal ? 0 : 1;
    });
  };
  EXPECT_EQ(refusedInItsSession("/dev/tty"), 0);
  EXPECT_EQ(refusedInItsSession(terminal.path), 0);
  {
    testing::SessionOn shell(terminal.path);
    ASSERT_TRUE(shell.started);
    const auto port = MakeSystemSerialPort();
    EXPECT_FALSE(port->Open(terminal.path));
    EXPECT_EQ(port->openError(), PortOpenError::kTerminal);
  }
  EXPECT_TRUE(SameLine(terminal.Settings(), before));
  EXPECT_EQ(terminal.Screen(), "");
}

// A port is given back with the settings it had: a terminal set raw for the
// panel's line and left so would no longer echo or take Ctrl-C.
TEST(PtyPort, ClosingRestoresTheLineSettings) {
  testing::UserTerminal line;  // nobody's terminal: a port like any other
  ASSERT_FALSE(line.path.empty());
  const termios before = line.Settings();
  const auto port = MakeSystemSerialPort();
  ASSERT_TRUE(port->Open(line.path));
  EXPECT_FALSE(line.Settings().c_lflag & ECHO);
  port->Close();
  EXPECT_TRUE(SameLine(line.Settings(), before));
}

// A computer side that sends frames and never reads fills the line: the panel
// must still end on SIGTERM, SIGINT or SIGHUP, and save what the session wrote.
TEST(PtyPanel, EndsAndSavesWhileTheComputerDoesNotRead) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const fs::path dir = TempDir("unread" + std::to_string(signal));
    const fs::path file = dir / "panel.dat";
    PanelProcess panel({"--image", file.string()});
    ASSERT_FALSE(panel.path.empty());
    const int fd = OpenRawLine(panel.path);
    ASSERT_GE(fd, 0);

    constexpr std::uint32_t kAddress = 0x012345;
    std::uint8_t block[4 + kBlockSize] = {OP_WRITE_BLOCK, 3, 0, 0};
    std::fill(block + 4, block + sizeof block, 0xA5);
    const std::uint8_t erase = OP_ERASE;
    const std::uint8_t readBlock[] = {OP_READ_BLOCK, 3};
    Bytes session;
    for (const Bytes& frame : {CommandFrame(kAddress, CMD_ENTER_CONFIG), CommandFrame(kAddress, CMD_QUERY_MODE),
                               DataFrame(kAddress, &erase, 1), DataFrame(kAddress, block, sizeof block),
                               DataFrame(kAddress, readBlock, sizeof readBlock)}) {
      session.insert(session.end(), frame.begin(), frame.end());
    }
    ASSERT_EQ(write(fd, session.data(), session.size()), static_cast<ssize_t>(session.size()));
    ASSERT_TRUE(panel.WaitForLine("read block 3"));
    // Each fetch is answered with the whole block: two hundred answers are
    // three times what the line holds. Once our side of the line is full the
    // panel is writing the rest into a line nobody reads.
    const Bytes fetch = CommandFrame(kAddress, CMD_FETCH);
    for (int sent = 0; sent < 200;) {
      if (write(fd, fetch.data(), fetch.size()) == static_cast<ssize_t>(fetch.size())) {
        ++sent;
        continue;
      }
      pollfd pfd{fd, POLLOUT, 0};
      ASSERT_GE(poll(&pfd, 1, 30000), 1) << "the panel stopped reading before it had the fetches";
    }
    int waiting = 0;
    for (int polls = 0; polls < 30000 && waiting < 4000; ++polls) {
      usleep(1000);
      ASSERT_EQ(ioctl(fd, FIONREAD, &waiting), 0);
    }
    ASSERT_GE(waiting, 4000) << "the panel never filled the line";
    const auto status = panel.StopWith(signal, std::chrono::seconds(30));
    close(fd);
    ASSERT_TRUE(status.has_value()) << "t16-panel did not end on signal " << signal;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << signal;
    std::vector<std::uint8_t> expected(layout::CONFIG_IMAGE_SIZE, 0xFF);
    std::fill_n(expected.begin() + 3 * kBlockSize, kBlockSize, 0xA5);
    EXPECT_TRUE(ReadFile(file) == expected) << signal;
    fs::remove_all(dir);
  }
}

// A log nobody reads fills its pipe; the panel goes on answering, drops the
// lines that do not fit, and ends on SIGTERM at once. Each identification
// request is a line of the log; the pipe is shrunk to two pages so that a
// few hundred of them fill it.
TEST(PtyPanel, EndsWhileNobodyReadsItsLog) {
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());
  ASSERT_GT(fcntl(panel.logFd(), F_SETPIPE_SZ, 8192), 0);
  const int fd = OpenRawLine(panel.path);
  ASSERT_GE(fd, 0);

  // Requests in bursts of 20, as a flood comes, their answers read away,
  // until the log has filled a page of its pipe and 1 000 more requests have
  // gone out: three times what the rest of the pipe holds. The last 200 must
  // still be answered.
  Bytes burst;
  const Bytes identify = IdentifyRequest();
  for (int i = 0; i < 20; ++i) burst.insert(burst.end(), identify.begin(), identify.end());
  int logged = 0, sentAfterFull = -1, answeredAtTheEnd = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sentAfterFull < 1000 && std::chrono::steady_clock::now() < giveUp) {
    if (write(fd, burst.data(), burst.size()) != static_cast<ssize_t>(burst.size())) {
      usleep(1000);
      continue;
    }
    if (sentAfterFull >= 0) sentAfterFull += 20;
    std::uint8_t answer[256];
    for (pollfd pfd{fd, POLLIN, 0}; poll(&pfd, 1, 10) == 1;) {
      const ssize_t n = read(fd, answer, sizeof answer);
      if (n <= 0) break;
      if (sentAfterFull > 800) answeredAtTheEnd += static_cast<int>(n);
    }
    ASSERT_EQ(ioctl(panel.logFd(), FIONREAD, &logged), 0);
    if (sentAfterFull < 0 && logged >= 4096) sentAfterFull = 0;
  }
  close(fd);
  ASSERT_GE(sentAfterFull, 1000) << "the log never filled its pipe (" << logged << " bytes)";
  EXPECT_GT(answeredAtTheEnd, 0) << "the full log held up the line";

  const auto begin = std::chrono::steady_clock::now();
  const auto status = panel.StopWith(SIGTERM, std::chrono::seconds(1));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  ASSERT_TRUE(status.has_value()) << "t16-panel did not end within 1 s of SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  RecordProperty("stop_ms", static_cast<int>(ms));
}

// With answers trickling in at the line's speed, as from a real panel, each
// 1 035-byte block answer takes its 1.19 s and still arrives whole.
TEST(PtyTransfer, BlocksReadFromAPanelAnsweringAtLineSpeed) {
  const fs::path dir = TempDir("linespeed");
  const ConfigImage held = RandomImage(17);
  const fs::path file = ImageFile(dir, held);
  PanelProcess panel({"--image", file.string(), "--line-speed"});
  ASSERT_FALSE(panel.path.empty());
  ConfigImage image;
  const Outcome outcome = Transfer(panel.path, TransferMode::kRead, image.bytes.data(), 5000, 2, 1);
  panel.Stop();
  EXPECT_EQ(outcome.result, LINK_CANCELLED);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_TRUE(std::equal(held.bytes.begin(), held.bytes.begin() + 3 * kBlockSize, image.bytes.begin()));
  EXPECT_GT(outcome.wallMs, 3 * 1035 * 1.1458);
  fs::remove_all(dir);
}

// A file the user named is changed only when asked; a partly written panel
// holds the blocks written, the rest erased.
TEST(PtyTransfer, ExistingImageFileChangesOnlyWithOverwrite) {
  for (const bool overwrite : {false, true}) {
    const fs::path dir = TempDir(overwrite ? "overwrite" : "keep");
    const ConfigImage before = RandomImage(13);
    const fs::path file = ImageFile(dir, before);
    std::vector<std::string> options = {"--image", file.string()};
    if (overwrite) options.push_back("--overwrite");
    PanelProcess panel(SpedUp(options));
    ASSERT_FALSE(panel.path.empty());
    ConfigImage image = RandomImage(14);
    const Outcome outcome = Transfer(panel.path, TransferMode::kWrite, image.bytes.data(), 5000, 1);
    panel.Stop();
    EXPECT_EQ(outcome.result, LINK_CANCELLED);
    std::vector<std::uint8_t> expected(before.bytes.begin(), before.bytes.end());
    if (overwrite) {
      std::fill(expected.begin(), expected.end(), 0xFF);
      std::copy_n(image.bytes.begin(), 2 * kBlockSize, expected.begin());  // the block under way when cancelled, too
    }
    EXPECT_TRUE(ReadFile(file) == expected) << overwrite;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "no temporary file left";
    fs::remove_all(dir);
  }
}

struct FaultCase {
  const char* name;
  std::vector<std::string> options;
  int result;
  std::vector<std::string> messages;
  std::string lastStage;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class PtyFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PtyFault, GivesItsResultAndMessage) {
  const FaultCase& c = GetParam();
  PanelProcess panel(SpedUp(c.options));
  ASSERT_FALSE(panel.path.empty());
  ConfigImage image = RandomImage(1);
  const Outcome outcome = Transfer(panel.path, TransferMode::kWrite, image.bytes.data(), 1000);
  const auto log = panel.Stop();
  EXPECT_EQ(outcome.result, c.result);
  EXPECT_EQ(outcome.messages, c.messages);
  EXPECT_EQ(outcome.stages.back(), c.lastStage);
  EXPECT_EQ(outcome.blocks, 0);
  if (c.lastStage == kStageLeaveConfig) {
    EXPECT_EQ(log.back(), "working mode");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PtyFault,
    ::testing::Values(
        FaultCase{"silent", {"--silent"}, LINK_NO_ANSWER, {kMessageNoPanel}, kStageFindPanel},
        FaultCase{"refuse_config", {"--refuse-config"}, LINK_REFUSED, {kMessageEnterFailed}, kStageEnterConfig},
        FaultCase{"wrong_address", {"--wrong-address"}, LINK_NO_ANSWER, {kMessageEnterFailed}, kStageEnterConfig},
        FaultCase{"corrupt_crc", {"--corrupt-crc", "2"}, LINK_CRC_ERROR, {kMessageEraseFailed, kMessagePartlyWritten}, kStageLeaveConfig},
        FaultCase{"busy_forever", {"--busy-forever"}, LINK_FAILED, {kMessageEraseFailed, kMessagePartlyWritten}, kStageLeaveConfig},
        FaultCase{"refuse_data", {"--refuse-data"}, LINK_REFUSED, {kMessageEraseFailed}, kStageLeaveConfig},
        FaultCase{"not_accept", {"--not-accept", "2"}, LINK_FAILED, {kMessageEraseFailed}, kStageLeaveConfig}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace t16
