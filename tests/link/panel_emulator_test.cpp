// The panel model's reading of the line: frames that come in pieces, noise
// between frames, and frames meant for another panel.
#include <gtest/gtest.h>

#include "link/panel_emulator.h"

namespace t16 {
namespace {

// Frames carry the address in three bytes, lowest first, so this one is 0x45, 0x23, 0x01 in the
// byte lists below. Its bytes all differ, so a wrong order would be noticed.
constexpr std::uint32_t kAddress = 0x012345;

// Hands over the pieces one by one, as separate reads of the line would, and joins the answers in
// order. The time passed is 0 throughout, so no time goes by between pieces.
std::vector<Bytes> Feed(PanelEmulator& panel, const std::vector<Bytes>& pieces) {
  std::vector<Bytes> answers;
  for (const auto& piece : pieces) {
    for (auto& answer : panel.Receive(piece.data(), piece.size(), 0)) answers.push_back(answer.bytes);
  }
  return answers;
}

TEST(PanelEmulator, ReadsTheLineAsAByteStream) {
  const Bytes query = CommandFrame(kAddress, CMD_QUERY_MODE);
  const Bytes mode = StatusAnswer(kAddress, KIND_COMMAND, 0);
  struct Case {
    const char* name;
    std::vector<Bytes> pieces;
    std::vector<Bytes> answers;
  };
  // The hand-written bytes 0x80 0x45 0x23 0x01 0x20 0x7E are the mode query for this address. The
  // noise ends in 0x7E, the byte that closes a frame, and the cut frame breaks off within the
  // address; in both cases the whole query that follows must still be answered. An empty list of
  // answers means silence.
  const Case cases[] = {
      {"identification", {IdentifyRequest()}, {IdentifyAnswer(kAddress)}},
      {"in pieces", {{0x80, 0x45}, {0x23, 0x01, 0x20}, {0x7E}}, {mode}},
      {"noise before the frame", {{0x00, 0x13, 0x7E}, query}, {mode}},
      {"a frame cut short by the next", {{0x80, 0x45, 0x23}, query}, {mode}},
      {"two frames in one read", {Bytes{0x80, 0x45, 0x23, 0x01, 0x20, 0x7E, 0x80, 0x45, 0x23, 0x01, 0x20, 0x7E}},
       {mode, mode}},
      {"another panel's frame", {CommandFrame(kAddress + 1, CMD_QUERY_MODE)}, {}},
      {"unknown command", {CommandFrame(kAddress, 0x7A)}, {}},
      {"unknown kind", {{0x80, 0x45, 0x23, 0x01, 0x49, 0x7E}}, {}},
      {"identification with an address", {{0x80, 0x45, 0x23, 0x01, 0x01}}, {}},
  };
  for (const auto& c : cases) {
    // A new panel for each case, so that bytes left over from an unfinished frame cannot leak into
    // the next.
    PanelEmulator panel({.address = kAddress, .busyMs = 0, .faults = {}});
    EXPECT_EQ(Feed(panel, c.pieces), c.answers) << c.name;
  }
}

TEST(PanelEmulator, DataFramesOutsideConfigurationModeAreRefused) {
  PanelEmulator panel({.address = kAddress, .busyMs = 0, .faults = {}});
  const std::uint8_t erase = OP_ERASE;
  // The frame is intact and meant for this panel, so it gets an answer, but the answer is a
  // refusal because configuration mode has not been entered.
  EXPECT_EQ(Feed(panel, {DataFrame(kAddress, &erase, 1)}),
            std::vector<Bytes>{StatusAnswer(kAddress, KIND_DATA, ACCEPT_REFUSED)});
  Bytes damaged = DataFrame(kAddress, &erase, 1);
  damaged[8] = 0x45;  // another byte than the CRC was made over
  // Puts the panel into configuration mode, so the damaged frame is not turned down for the mode
  // as the first one was. The answers to these two frames are not part of the test and are
  // dropped.
  Feed(panel, {CommandFrame(kAddress, CMD_ENTER_CONFIG), CommandFrame(kAddress, CMD_QUERY_MODE)});
  // The status differs from the refusal above: in configuration mode a frame that fails its CRC
  // gets ACCEPT_NOT_YET.
  EXPECT_EQ(Feed(panel, {damaged}), std::vector<Bytes>{StatusAnswer(kAddress, KIND_DATA, ACCEPT_NOT_YET)});
  EXPECT_EQ(Feed(panel, {CommandFrame(kAddress, CMD_FETCH)}),
            std::vector<Bytes>{StatusAnswer(kAddress, KIND_COMMAND, 0)});  // nothing done, nothing to fetch
}

}  // namespace
}  // namespace t16
