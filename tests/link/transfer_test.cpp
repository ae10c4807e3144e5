// The transfer worker against the in-process panel: stages, messages, results
// and cancel points, with the whole protocol run on a fake clock.
#include <gtest/gtest.h>


#include "tests/link/fake_link.h"
#include "image/image.h"
#include "link/panel_emulator.h"
#include "link/transfer.h"

namespace t16 {
namespace {

using testing::FakeClock;
using testing::FakePort;
using testing::PanelEnd;
using testing::RandomImage;

std::size_t CountWriteBlockFrames(const std::vector<Bytes>& frames) {
  std::size_t count = 0;
  for (const auto& f : frames) count += f.size() == 2 * 516 + kDataFrameOverhead;
  return count;
}

// One transfer against a model panel, with everything the worker reported.
struct Transfer {
  explicit Transfer(PanelSettings settings, TransferMode mode = TransferMode::kWrite)
      : panel(settings), port(clock, PanelEnd(panel)), image(RandomImage(7)) {
    request.portName = "/dev/ttyUSB0";
    request.mode = mode;
    request.image = image.bytes.data();
    callbacks.stage = [this](TransferStage s) { stages.push_back(StageText(s)); };
    callbacks.progress = [this](int position, int range) {
      positions.push_back(position);
      EXPECT_EQ(range, 116);
      if (onProgress) onProgress(position);
    };
    callbacks.message = [this](const std::string& m) { messages.push_back(m); };
    callbacks.finished = [this](int r) { finished.push_back(r); };
    panel.onEvent = [this](const std::string& e) { events.push_back(e); };
  }

  int Go() {
    worker = std::make_unique<TransferWorker>(port, clock, request, callbacks);
    if (cancelAtStart) worker->cancel = true;
    worker->started = true;
    return worker->Run();
  }

  FakeClock clock;
  PanelEmulator panel;
  FakePort port;
  ConfigImage image;
  TransferRequest request;
  TransferCallbacks callbacks;
  std::unique_ptr<TransferWorker> worker;
  bool cancelAtStart = false;
  std::function<void(int)> onProgress;
  std::vector<std::string> stages, messages, events;
  std::vector<int> positions, finished;
};

const std::vector<std::string> kWriteStages = {kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase,
                                               kStageWrite,    kStageLeaveConfig};

TEST(TransferWorker, WritesTheWholeImage) {
  Transfer run({});
  EXPECT_EQ(run.Go(), LINK_OK);
  EXPECT_EQ(run.stages, kWriteStages);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.finished, std::vector<int>{LINK_OK});
  ASSERT_EQ(run.positions.size(), 112u);
  EXPECT_EQ(run.positions.back(), 112);
  EXPECT_EQ(run.panel.memory(), run.image.bytes);
  EXPECT_FALSE(run.panel.inConfigMode());
  EXPECT_EQ(run.port.closeCount, 1);
  EXPECT_EQ(CountWriteBlockFrames(run.port.written), 112u);
}

TEST(TransferWorker, ReadsTheWholeImage) {
  Transfer run({}, TransferMode::kRead);
  const ConfigImage held = RandomImage(11);
  run.panel.memory() = held.bytes;
  EXPECT_EQ(run.Go(), LINK_OK);
  EXPECT_EQ(run.stages, (std::vector<std::string>{kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageRead,
                                                  kStageLeaveConfig}));
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.image.bytes, held.bytes);
  EXPECT_EQ(run.positions.size(), 112u);
}

// The check of a write is a stage of its own, with its own 112 blocks,
// before the panel leaves configuration mode; it names the first block the
// panel holds otherwise.
TEST(TransferWorker, WriteWithVerifyReadsBackBeforeLeaving) {
  struct Case {
    const char* name;
    PanelFaults faults;
    int result;
    std::vector<std::string> messages;
    int firstDifferingBlock;
  };
  const Case cases[] = {
      {"panel holds the image", {}, LINK_OK, {}, -1},
      {"a byte of block 7 changed", {.flipBlock = 7, .flipOffset = 100}, LINK_FAILED,
       {"Проверка записи: блок 7 в приборе отличается от записанного. Запишите конфигурацию заново."}, 7},
      {"the last byte changed", {.flipBlock = 111, .flipOffset = 511}, LINK_FAILED,
       {"Проверка записи: блок 111 в приборе отличается от записанного. Запишите конфигурацию заново."}, 111},
  };
  for (const auto& c : cases) {
    Transfer run({.faults = c.faults});
    run.request.verify = true;
    std::vector<TransferStage> stages;
    run.callbacks.stage = [&](TransferStage s) { stages.push_back(s); };
    EXPECT_EQ(run.Go(), c.result) << c.name;
    EXPECT_EQ(stages, (std::vector<TransferStage>{TransferStage::kOpenPort, TransferStage::kFindPanel,
                                                  TransferStage::kEnterConfig, TransferStage::kErase,
                                                  TransferStage::kWrite, TransferStage::kVerify,
                                                  TransferStage::kLeaveConfig}))
        << c.name;
    EXPECT_EQ(run.messages, c.messages) << c.name;
    EXPECT_EQ(run.worker->firstDifferingBlock(), c.firstDifferingBlock) << c.name;
    ASSERT_EQ(run.positions.size(), 224u) << c.name;
    EXPECT_EQ(run.positions[112], 1) << c.name;  // the check's bar starts again
    EXPECT_EQ(run.positions.back(), 112) << c.name;
    EXPECT_FALSE(run.panel.inConfigMode()) << c.name;
  }
}

// Every fifth answer comes after its read gave up, ahead of the next one: a
// loaded machine, where the emulator or the computer ran late.
TEST(TransferWorker, ReadsAndWritesThroughLateAnswers) {
  for (const TransferMode mode : {TransferMode::kRead, TransferMode::kWrite}) {
    Transfer run({}, mode);
    const ConfigImage held = RandomImage(12);
    if (mode == TransferMode::kRead) run.panel.memory() = held.bytes;
    run.port.answerLate = [](std::size_t n) { return n % 5 == 4; };
    EXPECT_EQ(run.Go(), LINK_OK);
    EXPECT_TRUE(run.messages.empty()) << ::testing::PrintToString(run.messages);
    EXPECT_EQ(run.panel.memory(), mode == TransferMode::kRead ? held.bytes : run.image.bytes);
    EXPECT_EQ(run.image.bytes, mode == TransferMode::kRead ? held.bytes : run.image.bytes);
    EXPECT_FALSE(run.panel.inConfigMode());
  }
}

TEST(TransferWorker, BusyPanelIsPolledUntilDone) {
  Transfer run({.busyMs = 300, .faults = {}}, TransferMode::kWrite);
  EXPECT_EQ(run.Go(), LINK_OK);
  EXPECT_EQ(run.panel.memory(), run.image.bytes);
  // A block's 300 ms of busy begin as its frame arrives; the first query comes
  // 138 ms later, then one every 42 ms: five queries a block. The erase's
  // 500 ms reply delay outlasts its busy time.
  const Bytes busyQuery = CommandFrame(0x012345, CMD_QUERY_BUSY);
  EXPECT_EQ(std::count(run.port.written.begin(), run.port.written.end(), busyQuery), 1 + 112 * 5);
}

TEST(TransferWorker, PanelFaults) {
  struct Case {
    const char* name;
    PanelFaults faults;
    int result;
    std::vector<std::string> messages;
    bool leaves;  // the working-mode stage ran
  };
  const std::vector<std::string> none;
  const Case cases[] = {
      {"silent", {.silent = true}, LINK_NO_ANSWER, {kMessageNoPanel}, false},
      {"refuses configuration mode", {.refuseConfig = true}, LINK_REFUSED, {kMessageEnterFailed}, false},
      {"another address", {.wrongAddress = true}, LINK_NO_ANSWER, {kMessageEnterFailed}, false},
      {"one corrupt CRC", {.corruptCrc = 1}, LINK_OK, none, true},
      // An erase that went out and failed later may have erased the panel;
      // a refused one did not touch it.
      {"two corrupt CRCs", {.corruptCrc = 2}, LINK_CRC_ERROR, {kMessageEraseFailed, kMessagePartlyWritten}, true},
      {"busy forever", {.busyForever = true}, LINK_FAILED, {kMessageEraseFailed, kMessagePartlyWritten}, true},
      {"refuses data", {.refuseData = true}, LINK_REFUSED, {kMessageEraseFailed}, true},
      {"one frame not accepted", {.notAccept = 1}, LINK_OK, none, true},
      // Not accepted: the panel's memory was never touched.
      {"two frames not accepted", {.notAccept = 2}, LINK_FAILED, {kMessageEraseFailed}, true},
  };
  for (const auto& c : cases) {
    Transfer run({.faults = c.faults});
    run.request.findTimeoutMs = 2000;
    EXPECT_EQ(run.Go(), c.result) << c.name;
    EXPECT_EQ(run.messages, c.messages) << c.name;
    EXPECT_EQ(run.finished, std::vector<int>{c.result}) << c.name;
    EXPECT_EQ(!run.stages.empty() && run.stages.back() == kStageLeaveConfig, c.leaves) << c.name;
    EXPECT_FALSE(run.panel.inConfigMode()) << c.name;
    EXPECT_EQ(run.port.closeCount, 1) << c.name;
    if (c.result != LINK_OK) {
      EXPECT_EQ(CountWriteBlockFrames(run.port.written), 0u) << c.name;
    }
  }
}

// A line that gives every frame back is found while looking for the panel,
// and named; the panel is never asked into configuration mode, let alone
// erased.
TEST(TransferWorker, ALineThatEchoesStopsBeforeThePanelIsTouched) {
  struct Case {
    const char* name;
    TransferMode mode;
    PanelFaults faults;
  };
  const Case cases[] = {
      {"write", TransferMode::kWrite, {}},
      {"read", TransferMode::kRead, {}},
      {"write, no panel behind the adapter", TransferMode::kWrite, {.silent = true}},
  };
  for (const auto& c : cases) {
    Transfer run({.faults = c.faults}, c.mode);
    run.port.echo = true;
    const auto held = run.panel.memory();
    EXPECT_EQ(run.Go(), LINK_FAILED) << c.name;
    EXPECT_EQ(run.stages, (std::vector<std::string>{kStageOpenPort, kStageFindPanel})) << c.name;
    EXPECT_EQ(run.messages, std::vector<std::string>{kMessageLineEchoes}) << c.name;
    EXPECT_EQ(run.finished, std::vector<int>{LINK_FAILED}) << c.name;
    EXPECT_EQ(run.port.written, std::vector<Bytes>{IdentifyRequest()}) << c.name;
    EXPECT_EQ(run.panel.memory(), held) << c.name;
    EXPECT_EQ(run.port.closeCount, 1) << c.name;
  }
}

// The panel took the erase, but what came back was no valid answer: it may
// be erased, and the installer hears so.
TEST(TransferWorker, EraseWithoutAValidAnswerMayHaveErased) {
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes& acceptance)> answer;  // what comes back instead of the acceptance
  };
  const Case cases[] = {
      {"silence", [](const Bytes&) { return Bytes{}; }},
      {"garbage", [](const Bytes&) { return Bytes{0x13, 0x37, 0x00, 0xFF}; }},
      {"a frame cut short", [](const Bytes& a) { return Bytes(a.begin(), a.begin() + 4); }},
      {"another address", [](const Bytes& a) {
         Bytes b = a;
         b[1] ^= 0x01;
         return b;
       }},
      {"a status no panel gives", [](const Bytes& a) {
         Bytes b = a;
         b[5] = 0x07;
         return b;
       }},
  };
  const std::uint8_t erase = OP_ERASE;
  const Bytes eraseFrame = DataFrame(0x012345, &erase, 1);
  for (const auto& c : cases) {
    Transfer run({});
    run.port.SetResponder([&, panelEnd = PanelEnd(run.panel)](const Bytes& frame, std::int64_t nowUs) {
      std::vector<Bytes> answers = panelEnd(frame, nowUs);
      if (frame != eraseFrame) return answers;
      for (Bytes& answer : answers) answer = c.answer(answer);
      return answers;
    });
    EXPECT_EQ(run.Go(), LINK_FAILED) << c.name;
    EXPECT_EQ(run.messages, (std::vector<std::string>{kMessageEraseFailed, kMessagePartlyWritten})) << c.name;
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "erase"), 2) << c.name;  // both attempts carried out
    EXPECT_EQ(run.events.back(), "working mode") << c.name;
  }
}

TEST(TransferWorker, FailedBlockWriteStopsTheTransfer) {
  Transfer run({});
  run.onProgress = [&](int position) {
    if (position == 5) run.panel = PanelEmulator({.faults = {.refuseData = true}});
  };
  EXPECT_EQ(run.Go(), LINK_REFUSED);
  EXPECT_EQ(run.messages, (std::vector<std::string>{kMessageWriteFailed, kMessagePartlyWritten}));
  EXPECT_EQ(CountWriteBlockFrames(run.port.written), 6u);
}

TEST(TransferWorker, PortThatDoesNotOpenSaysWhy) {
  const std::pair<PortOpenError, std::string> cases[] = {
      {PortOpenError::kNoSuchPort, "Такого порта нет"},
      {PortOpenError::kBusy, "Порт занят другой программой"},
#ifdef _WIN32
      {PortOpenError::kNoPermission, "Нет прав на доступ к порту"},
#else
      {PortOpenError::kNoPermission, "Нет прав на доступ к порту: пользователь должен входить в группу dialout"},
#endif
      {PortOpenError::kNotSerial, "Это не последовательный порт"},
      {PortOpenError::kSettingsRefused, "Порт не принимает настройки линии"},
      {PortOpenError::kTerminal, "Это терминал пользователя, а не порт прибора"},
      {PortOpenError::kOther, "Ошибка работы с портом"},
  };
  for (const auto& [error, reason] : cases) {
    Transfer run({});
    run.port.failOpenWith = error;
    EXPECT_EQ(run.Go(), LINK_NO_ANSWER) << reason;
    EXPECT_EQ(run.stages, std::vector<std::string>{kStageOpenPort}) << reason;
    EXPECT_EQ(run.messages, std::vector<std::string>{"Не могу открыть порт\n" + reason});
    EXPECT_EQ(run.finished, std::vector<int>{LINK_NO_ANSWER}) << reason;
    EXPECT_TRUE(run.port.written.empty()) << reason;
  }
}

// A panel that stays in configuration mode after a failure or a cancel is
// said to; after a good transfer the leaving changes nothing.
TEST(TransferWorker, PanelThatDoesNotReturnToWorkingMode) {
  struct Case {
    const char* name;
    PanelFaults faults;
    int cancelAtBlock;
    int result;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"erase fails", {.busyForever = true, .stayInConfig = true}, 0, LINK_FAILED,
       {kMessageEraseFailed, kMessagePartlyWritten, kMessageLeaveFailed}},
      {"cancelled between blocks", {.stayInConfig = true}, 2, LINK_CANCELLED, {kMessagePartlyWritten, kMessageLeaveFailed}},
      {"written whole", {.stayInConfig = true}, 0, LINK_OK, {}},
  };
  for (const auto& c : cases) {
    Transfer run({.faults = c.faults});
    run.onProgress = [&](int position) {
      if (position == c.cancelAtBlock) run.worker->cancel = true;
    };
    EXPECT_EQ(run.Go(), c.result) << c.name;
    EXPECT_EQ(run.messages, c.messages) << c.name;
    EXPECT_EQ(run.stages.back(), kStageLeaveConfig) << c.name;
    EXPECT_TRUE(run.panel.inConfigMode()) << c.name;
  }
}

TEST(TransferWorker, CancelBetweenBlocks) {
  Transfer run({});
  run.onProgress = [&](int position) {
    if (position == 3) run.worker->cancel = true;
  };
  EXPECT_EQ(run.Go(), LINK_CANCELLED);
  EXPECT_EQ(run.stages, kWriteStages);
  EXPECT_EQ(run.messages, std::vector<std::string>{kMessagePartlyWritten});
  EXPECT_EQ(run.positions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(CountWriteBlockFrames(run.port.written), 4u);  // the block under way when cancel came, no further
  EXPECT_EQ(run.events.back(), "working mode");
  EXPECT_FALSE(run.panel.inConfigMode());
  EXPECT_EQ(run.finished, std::vector<int>{LINK_CANCELLED});
}

TEST(TransferWorker, CancelWhileNoPanelAnswers) {
  Transfer run({.faults = {.silent = true}});
  int attempts = 0;
  run.port.SetResponder([&](const Bytes&, std::int64_t) {
    if (++attempts == 5) run.worker->cancel = true;
    return std::vector<Bytes>{};
  });
  EXPECT_EQ(run.Go(), LINK_CANCELLED);
  EXPECT_EQ(run.stages, (std::vector<std::string>{kStageOpenPort, kStageFindPanel}));
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.port.written.size(), 5u);
  EXPECT_EQ(run.port.closeCount, 1);
}

TEST(TransferWorker, CancelBeforeTheWorkBegins) {
  Transfer run({});
  run.cancelAtStart = true;
  EXPECT_EQ(run.Go(), LINK_CANCELLED);
  EXPECT_TRUE(run.stages.empty());
  EXPECT_TRUE(run.port.openedNames.empty());
  EXPECT_EQ(run.finished, std::vector<int>{LINK_CANCELLED});
}

TEST(TransferWorker, CancelDuringEnteringSkipsTheErase) {
  Transfer run({});
  run.callbacks.stage = [&](TransferStage s) {
    run.stages.push_back(StageText(s));
    if (s == TransferStage::kEnterConfig) run.worker->cancel = true;
  };
  EXPECT_EQ(run.Go(), LINK_CANCELLED);
  EXPECT_EQ(run.stages, (std::vector<std::string>{kStageOpenPort, kStageFindPanel, kStageEnterConfig,
                                                  kStageLeaveConfig}));
  EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "erase"), 0);
  EXPECT_FALSE(run.panel.inConfigMode());
}

TEST(TransferWorker, PacingOfAFullWrite) {
  // The waits of one block: the 1 043-byte frame (1 251 ms) and the 40 ms reply
  // delay, the busy query and the fetch (7 ms each), and for each of the three
  // answers 5 ms after its burst and the 30 ms read that finds nothing more.
  // Before the blocks: identification 6 + 35, entering 7 + 2 polls of 42,
  // the erase 15 + 500 + 35 + 42 + 42; after them, leaving 42 + 2 polls of 42.
  Transfer run({});
  ASSERT_EQ(run.Go(), LINK_OK);
  const std::int64_t perBlockMs = 1251 + 40 + 35 + 7 + 35 + 7 + 35;
  const std::int64_t aroundMs = (6 + 35) + (7 + 2 * 42) + (15 + 500 + 35 + 42 + 42) + (42 + 2 * 42);
  EXPECT_EQ(run.clock.now, (112 * perBlockMs + aroundMs) * 1000);
}

}  // namespace
}  // namespace t16
