// The computer's side of the panel's configuration protocol: find the panel,
// switch it into configuration mode, erase it, move the image in 112 blocks of
// 512 bytes, and return it to working mode. Every operation returns a link
// result code; all waiting goes through the state's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "link/frames.h"
#include "link/serial_port.h"

namespace t16 {

// The results of the link's operations and of a transfer. The numbers are
// the ones the panel's tools have always reported (t16c's exit statuses).
enum LinkResult : int {
  LINK_OK = 0,
  LINK_NO_ANSWER = 1,  // the port did not open, or two attempts in a row got no valid answer
  LINK_REFUSED = 2,
  LINK_FAILED = 3,     // the panel did not get where it should, or answered something unexpected
  LINK_IO_ERROR = 4,   // a frame did not go out whole
  LINK_CRC_ERROR = 5,
  // A transfer broken off by LINK_CRC_ERROR, as t16c reports it: its 5 says
  // that a read image was saved and its own CRC does not hold.
  LINK_TRANSFER_CRC_ERROR = 6,
  LINK_BAD_ADDRESS = 7,
  LINK_BAD_FRAME = 8,
  LINK_CANCELLED = 11,
};

// One transfer's link: the port, the clock that paces it, the panel's address.
struct LinkState {
  SerialPort& port;
  Clock& clock;
  std::uint32_t panelAddress = 0;
};

// Called after every block transferred; true stops the transfer.
using ProgressCallback = std::function<bool()>;

inline constexpr std::uint8_t kNoStatus = 0xFF;

LinkResult OpenPort(LinkState& link, const std::string& portName);
void ClosePort(LinkState& link);
// echoed, when given, tells that the line gave the request back before any
// answer (a two-wire adapter without echo suppression): no panel request
// and answer can be told apart on such a line, so no address is taken from it.
std::uint32_t IdentifyPanel(LinkState& link, bool* echoed = nullptr);
LinkResult EnterConfigMode(LinkState& link);
LinkResult LeaveConfigMode(LinkState& link);
// declined, when given, tells after a failure whether the panel answered the
// erase frame, validly, that it did not take it: only then is its memory
// sure to be untouched. Silence, garbage or a broken answer may follow an
// erase the panel carried out.
LinkResult EraseConfiguration(LinkState& link, bool* declined = nullptr);
LinkResult WriteConfiguration(LinkState& link, const std::uint8_t* image, const ProgressCallback& onBlock);
LinkResult ReadConfiguration(LinkState& link, std::uint8_t* image, const ProgressCallback& onBlock);

// The primitives the operations are made of.
std::size_t WritePort(LinkState& link, const Bytes& frame);
std::size_t ReadPort(LinkState& link, std::uint8_t* buffer, std::size_t maximum, int delayMs);
LinkResult SendModeCommand(LinkState& link, std::uint8_t command);
std::uint8_t QueryModeStatus(LinkState& link);
std::uint8_t QueryBusyStatus(LinkState& link);
LinkResult WaitOperationDone(LinkState& link);
// declined as for EraseConfiguration: every attempt that went out whole was
// answered with a valid status that does not accept the frame.
LinkResult SendDataFrame(LinkState& link, const std::uint8_t* data, std::size_t count, int replyDelayMs,
                         bool* declined = nullptr);
LinkResult FetchDataFrame(LinkState& link, std::size_t capacity, std::uint8_t* out, std::size_t& received);

}  // namespace t16
