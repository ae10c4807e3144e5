// The computer's side of the panel protocol against scripted answers: the
// frames it sends, byte for byte, and the result codes it draws from answers.
#include <gtest/gtest.h>

#include <functional>

#include "tests/link/fake_link.h"
#include "link/protocol.h"

namespace t16 {
namespace {

using testing::FakeClock;
using testing::FakePort;
using testing::Script;

// No byte of this address has its top bit set, so the low three bits of byte 4 stay clear and the
// frames below carry it plainly as 0x34, 0x12, 0x00.
constexpr std::uint32_t kAddress = 0x1234;

// A link to a panel at kAddress whose answers are scripted, one per frame.
struct ScriptedLink {
  // A frame beyond the end of the script gets silence, so a test lists just the answers it needs,
  // and an extra retry shows up as a missing answer rather than a crash.
  explicit ScriptedLink(std::vector<Bytes> answers) : port(clock, Script(std::move(answers))) {
    link.panelAddress = kAddress;
  }
  // The order of these members matters, as they are built in it: port keeps a reference to clock,
  // and link is built from both.
  FakeClock clock;
  FakePort port;
  LinkState link{port, clock};
};

Bytes Echo(std::uint8_t command) { return CommandFrame(kAddress, command); }
// ModeStatus, Busy and Empty build the same six-byte kind of frame. What the status means depends
// on the request it answers, so ModeStatus(0), Busy(0) and Empty() are identical bytes; the names
// tell the reader which request is being answered.
Bytes ModeStatus(std::uint8_t status) { return StatusAnswer(kAddress, KIND_COMMAND, status); }
Bytes Busy(std::uint8_t status) { return StatusAnswer(kAddress, KIND_COMMAND, status); }
Bytes Acceptance(std::uint8_t status) { return StatusAnswer(kAddress, KIND_DATA, status); }
Bytes Empty() { return StatusAnswer(kAddress, KIND_COMMAND, 0); }
Bytes Result(std::vector<std::uint8_t> data) { return DataFrame(kAddress, data.data(), data.size()); }
// The second byte from the end is the low half of the last byte pair, a value from 0x00 to 0x0F.
// Flipping its lowest bit keeps it in that range, so the frame still decodes and only the CRC
// disagrees.
Bytes WithWrongCrc(Bytes frame) {
  frame[frame.size() - 2] ^= 0x01;
  return frame;
}
std::vector<Bytes> Repeat(const Bytes& answer, int times) { return std::vector<Bytes>(times, answer); }
std::vector<Bytes> Join(std::vector<Bytes> a, const std::vector<Bytes>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each address byte travels as its low seven bits, and its top bit moves to byte 4: bit 0 for the
// lowest address byte, bit 1 for the middle one, bit 2 for the highest. So 0x8000 leaves all three
// fields zero and turns byte 4 from 0x20 into 0x22.
TEST(Frames, CommandFrameAddressFields) {
  struct Case {
    std::uint32_t address;
    Bytes frame;
  };
  const Case cases[] = {
      {0x80, {0x80, 0x00, 0x00, 0x00, 0x21, 0x7F}},
      {0x8000, {0x80, 0x00, 0x00, 0x00, 0x22, 0x7F}},
      {0x800000, {0x80, 0x00, 0x00, 0x00, 0x24, 0x7F}},
      {0x1234, {0x80, 0x34, 0x12, 0x00, 0x20, 0x7F}},
      {0xFFFFFF, {0x80, 0x7F, 0x7F, 0x7F, 0x27, 0x7F}},
  };
  for (const auto& c : cases) {
    ScriptedLink s({});
    s.link.panelAddress = c.address;
    SendModeCommand(s.link, CMD_ENTER_CONFIG);
    // The script is empty, so this also shows that SendModeCommand does not repeat itself on
    // silence. The second try that the ConfigMode tests expect is made by its callers.
    ASSERT_EQ(s.port.written.size(), 1u);
    EXPECT_EQ(s.port.written[0], c.frame) << std::hex << c.address;
    EXPECT_EQ(FieldAddress(c.frame.data() + 1), c.address);
  }
}

// The low half goes first as 0x00 to 0x0F, the high half second as 0x40 to 0x4F: 0xA5 becomes
// 0x05, 0x4A. Neither half ever has bit 7 set, unlike the 0x80 that starts a frame. The rejected
// pairs lie just outside these two ranges.
TEST(Frames, BytePairs) {
  Bytes pair;
  AppendBytePair(pair, 0xA5);
  EXPECT_EQ(pair, (Bytes{0x05, 0x4A}));
  EXPECT_EQ(DecodeBytePair(0x05, 0x4A), 0xA5);
  EXPECT_EQ(DecodeBytePair(0x0F, 0x4F), 0xFF);
  EXPECT_EQ(DecodeBytePair(0x10, 0x4A), std::nullopt);
  EXPECT_EQ(DecodeBytePair(0x05, 0x3F), std::nullopt);
  EXPECT_EQ(DecodeBytePair(0x05, 0x50), std::nullopt);
}

TEST(Frames, DataFramesOfTheDataOperations) {
  ScriptedLink s({Acceptance(3), Acceptance(3)});
  const std::uint8_t erase = OP_ERASE;
  EXPECT_EQ(SendDataFrame(s.link, &erase, 1, 0), LINK_OK);
  const std::uint8_t read[] = {OP_READ_BLOCK, 5};
  EXPECT_EQ(SendDataFrame(s.link, read, 2, 0), LINK_OK);
  ASSERT_EQ(s.port.written.size(), 2u);
  // The length 3 counts one data byte and two CRC bytes, before they are doubled into pairs. The
  // pairs start at index 7: 0x00, 0x44 is the operation 0x40, and the CRC bytes are 0xBE and 0xB0.
  // With n data bytes a frame takes 2n + 11 bytes, here 13.
  EXPECT_EQ(s.port.written[0], (Bytes{0x80, 0x34, 0x12, 0x00, 0x60, 0x03, 0x00, 0x00, 0x44, 0x0E, 0x4B, 0x00, 0x4B}));
  EXPECT_EQ(s.port.written[1], (Bytes{0x80, 0x34, 0x12, 0x00, 0x60, 0x04, 0x00, 0x08, 0x40, 0x05, 0x40, 0x06, 0x4C,
                                      0x03, 0x47}));
}

TEST(OpenPort, APortThatDoesNotOpenIsNoAnswer) {
  ScriptedLink s({});
  s.port.failOpenWith = PortOpenError::kOther;
  EXPECT_EQ(OpenPort(s.link, "/dev/ttyUSB0"), LINK_NO_ANSWER);
}

TEST(IdentifyPanel, AnswersAndAddresses) {
  struct Case {
    Bytes answer;
    std::uint32_t address;
  };
  // In the second case the 0x07 in byte 4 gives all three fields their top bit back: 0x45, 0x23,
  // 0x01 become 0xC5, 0xA3, 0x81, hence 0x81A3C5. The rejected answers have a stray bit in byte 4,
  // another kind, a field with bit 7 set, a wrong start byte, or a length other than five.
  const Case cases[] = {
      {{0x80, 0x34, 0x12, 0x00, 0x00}, 0x1234},
      {{0x80, 0x45, 0x23, 0x01, 0x07}, 0x81A3C5},
      {{0x80, 0x00, 0x00, 0x00, 0x01}, 0x80},
      {{0x80, 0x00, 0x00, 0x00, 0x02}, 0x8000},
      {{0x80, 0x00, 0x00, 0x00, 0x04}, 0x800000},
      {{0x80, 0x0C, 0x03, 0x00, 0x00}, 0},  // 0x30C: a panel without an address
      {{0x80, 0x34, 0x12, 0x00, 0x08}, 0},
      {{0x80, 0x34, 0x12, 0x00, 0x20}, 0},
      {{0x80, 0x34, 0x12, 0x80, 0x00}, 0},
      {{0x81, 0x34, 0x12, 0x00, 0x00}, 0},
      {{0x80, 0x34, 0x12, 0x00}, 0},
      {{0x80, 0x34, 0x12, 0x00, 0x00, 0x00}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    ScriptedLink s({c.answer});
    // An address left from an earlier panel must not survive a failed identification, so the link
    // starts with one that no case expects.
    s.link.panelAddress = 0x5555;
    EXPECT_EQ(IdentifyPanel(s.link), c.address) << ::testing::PrintToString(c.answer);
    EXPECT_EQ(s.link.panelAddress, c.address);
    // One request goes out in every case, even on silence or a malformed answer: identification is
    // not repeated.
    EXPECT_EQ(s.port.written, std::vector<Bytes>{(Bytes{0x80, 0x00, 0x00, 0x00, 0x00})});
  }
}

// A line that gives the request back is seen whatever follows the echo: a
// panel's answer, nothing, or a panel with the address 0x30C.
TEST(IdentifyPanel, ALineThatEchoesIsNamedAndGivesNoAddress) {
  struct Case {
    const char* name;
    bool echo;
    Bytes answer;
    std::uint32_t address;
  };
  // In the first case a valid answer for 0x1234 follows the echo, yet the address must still be 0.
  // An echoed request is itself a well-formed five-byte frame, so it could otherwise pass for a
  // late answer and be dropped unnoticed.
  const Case cases[] = {
      {"echo, then the panel", true, {0x80, 0x34, 0x12, 0x00, 0x00}, 0},
      {"echo alone", true, {}, 0},
      {"echo, then a panel without an address", true, {0x80, 0x0C, 0x03, 0x00, 0x00}, 0},
      {"no echo", false, {0x80, 0x34, 0x12, 0x00, 0x00}, 0x1234},
      {"no echo, no panel", false, {}, 0},
  };
  for (const auto& c : cases) {
    ScriptedLink s({c.answer});
    s.port.echo = c.echo;
    // Starting from the opposite of the expected value proves that IdentifyPanel sets the flag in
    // both directions, not only when it finds an echo.
    bool echoed = !c.echo;
    EXPECT_EQ(IdentifyPanel(s.link, &echoed), c.address) << c.name;
    EXPECT_EQ(echoed, c.echo) << c.name;
  }
}

TEST(WritePort, WaitsTwelveTenthsOfAMillisecondPerByte) {
  // The wait is cut down to whole milliseconds: 6 bytes give 7.2 and wait 7, 1043 give 1251.6 and
  // wait 1251. That still covers the line, where a byte of 11 bits at 9600 baud takes about 1.15
  // ms.
  const std::pair<std::size_t, std::int64_t> cases[] = {{5, 6}, {6, 7}, {13, 15}, {1043, 1251}};
  for (const auto& [size, ms] : cases) {
    ScriptedLink s({});
    EXPECT_EQ(WritePort(s.link, Bytes(size, 0x00)), size);
    EXPECT_EQ(s.clock.sleptMs, ms) << size;
  }
}

// declined: the panel said, validly, every time, that it did not take the
// frame; only then is an erase sure not to have happened.
TEST(SendDataFrame, AcceptanceStatuses) {
  // A frame is sent at most twice. Status 3 accepts and 0 or 2 refuse, each ending the call at
  // once; status 1, silence and unusable answers lead to the second try. Two fruitless tries give
  // LINK_FAILED even when nothing was heard, whereas FetchDataFrame reports LINK_NO_ANSWER for
  // silence.
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    int result;
    std::size_t framesSent;
    bool declined;
  };
  const Case cases[] = {
      {"accepted", {Acceptance(3)}, LINK_OK, 1, false},
      {"not yet, then accepted", {Acceptance(1), Acceptance(3)}, LINK_OK, 2, false},
      {"not yet twice", {Acceptance(1), Acceptance(1)}, LINK_FAILED, 2, true},
      {"refused 0", {Acceptance(0), Acceptance(3)}, LINK_REFUSED, 1, true},
      {"refused 2", {Acceptance(2), Acceptance(3)}, LINK_REFUSED, 1, true},
      {"not yet, then refused", {Acceptance(1), Acceptance(0)}, LINK_REFUSED, 2, true},
      // The first may have been taken unheard, and the second refused as the panel was busy with it.
      {"no answer, then refused", {{}, Acceptance(0)}, LINK_REFUSED, 2, false},
      {"status above 3", {Acceptance(4), Acceptance(4)}, LINK_FAILED, 2, false},
      {"no answer twice", {{}, {}}, LINK_FAILED, 2, false},
      {"not yet, then no answer", {Acceptance(1), {}}, LINK_FAILED, 2, false},
      {"other kind in the answer", {Busy(3), Acceptance(3)}, LINK_OK, 2, false},
      {"seven bytes", {Bytes{0x80, 0x34, 0x12, 0x00, 0x60, 0x03, 0x00}, Acceptance(3)}, LINK_OK, 2, false},
  };
  for (const auto& c : cases) {
    ScriptedLink s(c.answers);
    const std::uint8_t erase = OP_ERASE;
    bool declined = !c.declined;
    EXPECT_EQ(SendDataFrame(s.link, &erase, 1, 40, &declined), c.result) << c.name;
    EXPECT_EQ(declined, c.declined) << c.name;
    EXPECT_EQ(s.port.written.size(), c.framesSent) << c.name;
    for (const auto& frame : s.port.written) EXPECT_EQ(frame, s.port.written[0]) << c.name;
  }
}

TEST(SendDataFrame, ShortWriteIsAnIoError) {
  ScriptedLink s({Acceptance(3)});
  // One byte less than the 13 of the erase frame. FakePort still records the whole frame and
  // queues the acceptance, so the error can come only from the count that Write returned, and it
  // must end the call without a second try.
  s.port.writeLimit = 12;
  const std::uint8_t erase = OP_ERASE;
  bool declined = false;
  EXPECT_EQ(SendDataFrame(s.link, &erase, 1, 0, &declined), LINK_IO_ERROR);
  EXPECT_EQ(s.port.written.size(), 1u);
  EXPECT_TRUE(declined);  // no frame went out whole that the panel could have taken
}

TEST(FetchDataFrame, Answers) {
  const Bytes block = Result(std::vector<std::uint8_t>(512, 0x5A));
  Bytes badPair = block;
  // Index 9 is the low half of the second byte pair, where 0x10 is out of range. The CRC no longer
  // fits either, so expecting LINK_BAD_FRAME also fixes the order: pairs are checked before the
  // CRC.
  badPair[9] = 0x10;
  Bytes otherAddress = block;
  otherAddress[1] = 0x35;
  Bytes otherHighBits = block;
  // Bit 2 of byte 4 is the top bit of the highest address byte, so this frame claims to come from
  // 0x801234. Comparing only the three address fields would let it through.
  otherHighBits[4] |= 0x04;
  Bytes longer = block;
  longer.push_back(0x00);
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    int result;
    std::size_t fetches;
  };
  // Any failure leads to one more fetch, and when both fail the second failure's code is returned,
  // as the last case shows. Fewer than six bytes count as no answer; six bytes are a status frame,
  // which is valid here only with status 0.
  const Case cases[] = {
      {"block", {block}, LINK_OK, 1},
      {"wrong CRC once", {WithWrongCrc(block), block}, LINK_OK, 2},
      {"wrong CRC twice", {WithWrongCrc(block), WithWrongCrc(block)}, LINK_CRC_ERROR, 2},
      {"nothing", {{}, {}}, LINK_NO_ANSWER, 2},
      {"five bytes", {Bytes{0x80, 0x34, 0x12, 0x00, 0x20}, {}}, LINK_NO_ANSWER, 2},
      {"other address", {otherAddress, otherAddress}, LINK_BAD_ADDRESS, 2},
      {"other address bits in byte 4", {otherHighBits, otherHighBits}, LINK_BAD_ADDRESS, 2},
      {"six bytes, not empty", {Busy(1), Busy(1)}, LINK_BAD_FRAME, 2},
      {"bad pair", {badPair, badPair}, LINK_BAD_FRAME, 2},
      {"length does not match", {longer, longer}, LINK_BAD_FRAME, 2},
      {"bad frame, then CRC error", {badPair, WithWrongCrc(block)}, LINK_CRC_ERROR, 2},
  };
  for (const auto& c : cases) {
    ScriptedLink s(c.answers);
    std::vector<std::uint8_t> out(512, 0x00);
    // A count that is neither 0 nor 512 shows that FetchDataFrame sets it itself, also when it
    // fails.
    std::size_t received = 99;
    EXPECT_EQ(FetchDataFrame(s.link, 512, out.data(), received), c.result) << c.name;
    EXPECT_EQ(s.port.written, Repeat(Bytes{0x80, 0x34, 0x12, 0x00, 0x20, 0x7B}, static_cast<int>(c.fetches))) << c.name;
    if (c.result == LINK_OK) {
      EXPECT_EQ(received, 512u) << c.name;
      EXPECT_EQ(out, std::vector<std::uint8_t>(512, 0x5A)) << c.name;
    } else {
      EXPECT_EQ(received, 0u) << c.name;
    }
  }
}

// LINK_OK means only that a well-formed frame arrived, not that it held the amount asked for. A
// caller has to compare the count before it uses the buffer.
TEST(FetchDataFrame, EmptyAnswerAndOversizedAnswer) {
  ScriptedLink empty({Empty()});
  std::uint8_t out[4] = {};
  std::size_t received = 99;
  EXPECT_EQ(FetchDataFrame(empty.link, 1, out, received), LINK_OK);
  EXPECT_EQ(received, 0u);

  // More data than asked for: the count says so, the buffer holds only what fits.
  ScriptedLink longer({Result({0x00, 0x11, 0x22})});
  // The third byte is a guard behind a capacity of 2: the 0x22 of the answer must not overwrite
  // it, although the count reports 3.
  std::uint8_t two[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_EQ(FetchDataFrame(longer.link, 2, two, received), LINK_OK);
  EXPECT_EQ(received, 3u);
  EXPECT_EQ(two[2], 0xEE);
}

// An erase sends the operation, polls until the panel is no longer busy, then fetches a one-byte
// result. A step that fails passes its own code on. Success needs exactly one byte of value 0x00,
// so an empty answer, 0x01 and two zero bytes all give LINK_FAILED.
TEST(EraseConfiguration, Outcomes) {
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    int result;
  };
  const Case cases[] = {
      {"erased", {Acceptance(3), Busy(1), Busy(0), Result({0x00})}, LINK_OK},
      {"empty fetch", {Acceptance(3), Busy(0), Empty()}, LINK_FAILED},
      {"panel reports failure", {Acceptance(3), Busy(0), Result({0x01})}, LINK_FAILED},
      {"two bytes of result", {Acceptance(3), Busy(0), Result({0x00, 0x00})}, LINK_FAILED},
      {"refused", {Acceptance(2)}, LINK_REFUSED},
      {"CRC twice", {Acceptance(3), Busy(0), WithWrongCrc(Result({0x00})), WithWrongCrc(Result({0x00}))},
       LINK_CRC_ERROR},
      {"no busy answer", {Acceptance(3), {}, {}}, LINK_NO_ANSWER},
  };
  for (const auto& c : cases) {
    ScriptedLink s(c.answers);
    EXPECT_EQ(EraseConfiguration(s.link), c.result) << c.name;
  }
}

TEST(EraseConfiguration, WaitsHalfASecondForTheAcceptance) {
  // The first poll already says done, so no pause between polls enters the sum. Time spent in
  // reads does not count either: FakePort moves the clock on directly, and sleptMs grows only
  // through SleepMs.
  ScriptedLink s({Acceptance(3), Busy(0), Result({0x00})});
  ASSERT_EQ(EraseConfiguration(s.link), LINK_OK);
  // 13-byte frame (15 ms) and 500 ms, two 6-byte frames (7 ms each).
  EXPECT_EQ(s.clock.sleptMs, 15 + 500 + 7 + 7);
}

TEST(WaitOperationDone, Polls) {
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    int result;
    std::int64_t pausesMs;  // beyond the 7 ms of each query
  };
  // Status 1 is polled again without a pause, up to a hundred times. Any other non-zero status or
  // silence costs 500 ms before one more try, and a second such answer ends the wait with no
  // further pause. The last script would turn silent at a 101st query, so LINK_FAILED without a
  // pause shows that the limit came first.
  const Case cases[] = {
      {"done", {Busy(0)}, LINK_OK, 0},
      {"busy, then done", {Busy(1), Busy(1), Busy(0)}, LINK_OK, 0},
      {"no answer, then done", {{}, Busy(0)}, LINK_OK, 500},
      {"no answer twice", {{}, {}}, LINK_NO_ANSWER, 500},
      {"status 2 is no answer", {Busy(2), Busy(0)}, LINK_OK, 500},
      {"busy a hundred times", Repeat(Busy(1), 100), LINK_FAILED, 0},
  };
  for (const auto& c : cases) {
    ScriptedLink s(c.answers);
    EXPECT_EQ(WaitOperationDone(s.link), c.result) << c.name;
    // Each query is a six-byte frame for which WritePort sleeps 7 ms; taking that off leaves only
    // the pauses between tries.
    EXPECT_EQ(s.clock.sleptMs - 7 * static_cast<std::int64_t>(s.port.written.size()), c.pausesMs) << c.name;
  }
}

TEST(ConfigMode, EnterStatuses) {
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    int result;
    std::size_t polls;
  };
  // The command must first be echoed, within two tries, and an echo of a different command counts
  // as none; without it the mode is never polled. Then status 3 means success, 1 polls again up to
  // 200 times, 5 refuses, and 0 or 2 fail at once. An unusable status such as 8 gets one repeated
  // query.
  const Case cases[] = {
      {"status 3 at once", {Echo(CMD_ENTER_CONFIG), ModeStatus(3)}, LINK_OK, 1},
      {"requested, then in", {Echo(CMD_ENTER_CONFIG), ModeStatus(1), ModeStatus(1), ModeStatus(3)}, LINK_OK, 3},
      {"status 1 two hundred times", Join({Echo(CMD_ENTER_CONFIG)}, Repeat(ModeStatus(1), 200)), LINK_FAILED, 200},
      {"status 5 refuses", {Echo(CMD_ENTER_CONFIG), ModeStatus(5)}, LINK_REFUSED, 1},
      {"status 0", {Echo(CMD_ENTER_CONFIG), ModeStatus(0)}, LINK_FAILED, 1},
      {"status 2: not requested", {Echo(CMD_ENTER_CONFIG), ModeStatus(2)}, LINK_FAILED, 1},
      {"echo on the second try", {{}, Echo(CMD_ENTER_CONFIG), ModeStatus(3)}, LINK_OK, 1},
      {"no echo twice", {{}, Echo(CMD_LEAVE_CONFIG)}, LINK_NO_ANSWER, 0},
      {"status 8 twice", {Echo(CMD_ENTER_CONFIG), ModeStatus(8), ModeStatus(8)}, LINK_NO_ANSWER, 2},
  };
  for (const auto& c : cases) {
    ScriptedLink s(c.answers);
    EXPECT_EQ(EnterConfigMode(s.link), c.result) << c.name;
    std::size_t polls = 0;
    // The mode command, which may have gone out twice, is in written as well, so only the query
    // frames are counted.
    for (const auto& frame : s.port.written) polls += frame == CommandFrame(kAddress, CMD_QUERY_MODE);
    EXPECT_EQ(polls, c.polls) << c.name;
  }
}

TEST(ConfigMode, LeaveStatuses) {
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    int result;
  };
  // Leaving mirrors entering with other statuses: 0 is success, 2 polls again, 6 refuses, and 1 or
  // 3 fail at once. The polling limit here is 100, half of that for entering.
  const Case cases[] = {
      {"status 0", {Echo(CMD_LEAVE_CONFIG), ModeStatus(0)}, LINK_OK},
      {"status 2 polls again", {Echo(CMD_LEAVE_CONFIG), ModeStatus(2), ModeStatus(2), ModeStatus(0)}, LINK_OK},
      {"status 1", {Echo(CMD_LEAVE_CONFIG), ModeStatus(1)}, LINK_FAILED},
      {"status 3", {Echo(CMD_LEAVE_CONFIG), ModeStatus(3)}, LINK_FAILED},
      {"status 6", {Echo(CMD_LEAVE_CONFIG), ModeStatus(6)}, LINK_REFUSED},
      {"status 2 a hundred times", Join({Echo(CMD_LEAVE_CONFIG)}, Repeat(ModeStatus(2), 100)), LINK_FAILED},
      {"no echo twice", {{}, {}}, LINK_NO_ANSWER},
  };
  for (const auto& c : cases) {
    ScriptedLink s(c.answers);
    EXPECT_EQ(LeaveConfigMode(s.link), c.result) << c.name;
  }
}

TEST(ConfigMode, LeaveReadsUpToSixtyFourBytesEnterOnlySix) {
  // Junk after the echo spoils leaving, but is never read when entering.
  Bytes echoAndMore = Echo(CMD_LEAVE_CONFIG);
  echoAndMore.push_back(0x00);
  // The spoilt echo is scripted twice because leaving repeats the command once; both tries must
  // fail before LINK_NO_ANSWER comes back.
  ScriptedLink leave({echoAndMore, echoAndMore});
  EXPECT_EQ(LeaveConfigMode(leave.link), LINK_NO_ANSWER);
  Bytes enterAndMore = Echo(CMD_ENTER_CONFIG);
  enterAndMore.push_back(0x00);
  ScriptedLink enter({enterAndMore, ModeStatus(3)});
  EXPECT_EQ(SendModeCommand(enter.link, CMD_ENTER_CONFIG), 0);
}

// On a loaded machine an answer can come after the read that waited for it
// gave up, and sit in front of the answer to the retry: the retry must still
// take its own answer, not the two together.
TEST(LateAnswers, TheRetryTakesItsOwnAnswer) {
  const Bytes block = Result(std::vector<std::uint8_t>(512, 0x5A));
  const std::uint8_t erase = OP_ERASE;
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    std::function<int(LinkState&)> run;
  };
  const Case cases[] = {
      {"acceptance of a data frame", {Acceptance(3), Acceptance(3)},
       [&](LinkState& link) { return SendDataFrame(link, &erase, 1, 40); }},
      {"fetched block", {block, block},
       [](LinkState& link) {
         std::vector<std::uint8_t> out(512, 0x00);
         std::size_t received = 0;
         const int r = FetchDataFrame(link, 512, out.data(), received);
         // Accepting the late answer joined to the new one could still report LINK_OK with wrong
         // data, so that case is turned into -1 to fail the comparison below.
         return r == LINK_OK && (received != 512 || out != std::vector<std::uint8_t>(512, 0x5A)) ? -1 : r;
       }},
      {"busy query", {Busy(0), Busy(0)}, [](LinkState& link) { return WaitOperationDone(link); }},
      {"mode command echo", {Echo(CMD_ENTER_CONFIG), Echo(CMD_ENTER_CONFIG), ModeStatus(3)},
       [](LinkState& link) { return EnterConfigMode(link); }},
  };
  for (const auto& c : cases) {
    ScriptedLink s(c.answers);
    // The first answer is held back until the second frame is written and is then queued ahead of
    // that frame's own answer, so the retry finds both in its input.
    s.port.answerLate = [](std::size_t n) { return n == 0; };
    EXPECT_EQ(c.run(s.link), LINK_OK) << c.name;
    // Every scripted answer belongs to one frame, so equal counts show that the first try was
    // repeated once and that the joined answers caused no further retry.
    EXPECT_EQ(s.port.written.size(), c.answers.size()) << c.name;
  }
}

// A whole frame followed by the start of another was an earlier request's
// answer; anything else in front of an answer still spoils it.
TEST(LateAnswers, OnlyWholeFramesAheadOfAnotherAreDropped) {
  const auto concat = [](std::vector<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Bytes done = Busy(0);
  struct Case {
    const char* name;
    Bytes received;
    std::uint8_t status;
  };
  // In the first case the older answer says done and the newer says busy; taking the older would
  // end the wait while the panel is still working. The identification answer has five bytes
  // instead of six, so frames are dropped by their own length. Trailing junk does not begin a
  // frame, so the answer before it is not treated as an old one but spoilt.
  const Case cases[] = {
      {"two answers", concat({done, Busy(1)}), 1},
      {"three answers, the newest counts", concat({Busy(1), Busy(1), done}), 0},
      {"a late identification answer", concat({IdentifyAnswer(kAddress), done}), 0},
      {"a cut frame in front", concat({Bytes(done.begin(), done.begin() + 4), done}), kNoStatus},
      {"junk in front", concat({Bytes{0x00, 0x13}, done}), kNoStatus},
      {"junk behind", concat({done, Bytes{0x00}}), kNoStatus},
  };
  for (const auto& c : cases) {
    // All the bytes form one scripted answer and arrive at the same instant, as they would when
    // several answers had piled up before the read.
    ScriptedLink s({c.received});
    EXPECT_EQ(QueryBusyStatus(s.link), c.status) << c.name;
  }
}

}  // namespace
}  // namespace t16
