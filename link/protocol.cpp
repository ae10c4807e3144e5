#include "link/protocol.h"

#include <algorithm>
#include <new>

#include "image/crc16.h"

namespace t16 {
namespace {

constexpr std::size_t kReadChunk = 16;
constexpr std::size_t kStatusReadSize = 64;
// The wait while a frame goes out: a byte is 11 bits on the line, 1.15 ms at
// 9600 baud, waited as 1.2 ms.
constexpr std::size_t kWriteWaitMsPerTenBytes = 12;
// A fetch reads a whole data frame of the capacity asked for and this much
// more, so that an answer to an earlier request read ahead of it still fits.
constexpr std::size_t kFetchRoomToSpare = 64;
constexpr int kEraseReplyDelayMs = 500;
constexpr int kWriteReplyDelayMs = 40;
constexpr int kBusyRetryPauseMs = 500;
constexpr int kEnterPolls = 200;
constexpr int kLeavePolls = 100;
constexpr int kBusyPolls = 100;
constexpr int kAttempts = 2;

// Bits of the mode status. QueryModeStatus accepts values below 8, so no other bit can reach the
// code that tests these three.
constexpr std::uint8_t MODE_REQUESTED = 0x01;
constexpr std::uint8_t MODE_CONFIG = 0x02;
constexpr std::uint8_t MODE_REFUSED = 0x04;

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) { return std::equal(a, a + count, b); }

// An answer of six bytes that repeats the first five of the frame sent.
bool EchoesHeader(const std::uint8_t* answer, std::size_t received, const Bytes& sent) {
  return received == kCommandFrameSize && SameBytes(answer, sent.data(), 5);
}

// The limit is exclusive and stays far below 0xFF, so a valid status can never be mistaken for
// kNoStatus. Silence, a wrong header and an out-of-range status all come back as kNoStatus.
std::uint8_t QueryStatus(LinkState& link, std::uint8_t command, std::uint8_t limit) {
  const Bytes frame = CommandFrame(link.panelAddress, command);
  WritePort(link, frame);
  std::uint8_t answer[kStatusReadSize];
  const std::size_t received = ReadPort(link, answer, sizeof answer, 0);
  if (EchoesHeader(answer, received, frame) && answer[5] < limit) return answer[5];
  return kNoStatus;
}

// One poll: the query, repeated once when it got no valid answer.
template <typename Query>
std::uint8_t Poll(Query query, int pauseBeforeRepeatMs, Clock& clock) {
  const std::uint8_t status = query();
  if (status != kNoStatus) return status;
  clock.SleepMs(pauseBeforeRepeatMs);
  return query();
}

LinkResult SendModeCommandTwice(LinkState& link, std::uint8_t command) {
  if (SendModeCommand(link, command) == LINK_OK) return LINK_OK;
  return SendModeCommand(link, command);
}

// The length is checked first because the comparisons read the first six bytes. On an error
// neither out nor received is changed.
LinkResult JudgeFetchAnswer(const std::uint8_t* answer, std::size_t r, const Bytes& sent, std::size_t capacity,
                     std::uint8_t* out, std::size_t& received) {
  if (r < kCommandFrameSize) return LINK_NO_ANSWER;
  // Only the low three bits of the fifth byte are compared, since its kind bits may differ between
  // the request and a data answer.
  if (!SameBytes(answer, sent.data(), 4) || (answer[4] & 0x07) != (sent[4] & 0x07)) return LINK_BAD_ADDRESS;
  const std::uint8_t kind = answer[4] & kKindMask;
  if (r == kCommandFrameSize) {
    // A six-byte command answer with status 0 is a success without data. Callers that need data
    // must therefore check received as well as the result.
    if (kind == KIND_COMMAND && answer[5] == 0) {
      received = 0;
      return LINK_OK;
    }
    return LINK_BAD_FRAME;
  }
  const DecodedData decoded = DecodeDataFrame(answer, r);
  if (decoded.check == FrameCheck::kBadFrame) return LINK_BAD_FRAME;
  if (decoded.check == FrameCheck::kBadCrc) return LINK_CRC_ERROR;
  // More than was asked for is not stored; the count tells the caller.
  received = decoded.data.size();
  std::copy_n(decoded.data.begin(), std::min(received, capacity), out);
  return LINK_OK;
}

// The one-byte result of an erase or a block write: 0x00 is success.
LinkResult FetchOperationResult(LinkState& link) {
  // Starts as a value that is not success, and received must be exactly 1, so an empty answer
  // cannot pass for a completed operation.
  std::uint8_t result = 0xFF;
  std::size_t received = 0;
  if (const LinkResult r = FetchDataFrame(link, 1, &result, received); r != LINK_OK) return r;
  return received == 1 && result == 0x00 ? LINK_OK : LINK_FAILED;
}

// The panel answers every request once, in order: a whole frame with the
// start of another behind it answered a request given up on, whose answer
// came late (on a loaded machine, past the read's time-out). Only the
// newest answer is this request's. Returns the bytes kept.
std::size_t DropAnswersToEarlierRequests(std::uint8_t* buffer, std::size_t count) {
  // Several old answers may be queued, so the loop drops one whole frame per pass. With a 6-byte
  // acceptance followed by 8 bytes that begin a new frame, count goes from 14 to 8 and those 8
  // bytes move to the front. A frame with nothing behind it is kept, as it may be the current
  // answer.
  for (;;) {
    // The acceptance of a data frame carries the data kind in six bytes; a
    // data frame's length byte never has bit 7 set.
    const bool acceptance = count > kCommandFrameSize && (buffer[4] & kKindMask) == KIND_DATA &&
                            buffer[kCommandFrameSize] == kFrameStart;
    const std::size_t size = acceptance ? kCommandFrameSize : ExpectedFrameSize(buffer, count);
    if (size == 0 || size >= count || buffer[0] != kFrameStart || buffer[size] != kFrameStart) return count;
    std::copy(buffer + size, buffer + count, buffer);
    count -= size;
  }
}

}  // namespace

std::size_t WritePort(LinkState& link, const Bytes& frame) {
  // An answer to an earlier request that came after its read gave up must not
  // be read as the answer to this one.
  link.port.DiscardInput();
  const std::size_t written = link.port.Write(frame.data(), frame.size());
  link.port.DiscardInput();
  link.clock.SleepMs(static_cast<int>(frame.size() * kWriteWaitMsPerTenBytes / 10));
  link.port.DrainOutput();
  return written;
}

namespace {

// ReadPort that also tells whether the bytes, as they came, began with the
// frame sent: the line gave it back.
std::size_t ReadAnswer(LinkState& link, std::uint8_t* buffer, std::size_t maximum, int delayMs, const Bytes* sent,
                       bool* echoed) {
  if (delayMs > 0) link.clock.SleepMs(delayMs);
  Bytes head;
  std::size_t got = 0;
  while (got < maximum) {
    const std::size_t n = link.port.Read(buffer + got, std::min(maximum - got, kReadChunk));
    if (n == 0) break;
    if (sent && head.size() < sent->size()) {
      head.insert(head.end(), buffer + got, buffer + got + std::min(n, sent->size() - head.size()));
    }
    got = DropAnswersToEarlierRequests(buffer, got + n);
  }
  if (echoed) *echoed = sent && head == *sent;
  return got;
}

}  // namespace

std::size_t ReadPort(LinkState& link, std::uint8_t* buffer, std::size_t maximum, int delayMs) {
  return ReadAnswer(link, buffer, maximum, delayMs, nullptr, nullptr);
}

// Every reason for a failed open becomes LINK_NO_ANSWER; the port's openError() still holds the
// precise one.
LinkResult OpenPort(LinkState& link, const std::string& portName) {
  return link.port.Open(portName) ? LINK_OK : LINK_NO_ANSWER;
}

void ClosePort(LinkState& link) { link.port.Close(); }

std::uint32_t IdentifyPanel(LinkState& link, bool* echoed) {
  const Bytes request = IdentifyRequest();
  WritePort(link, request);
  std::uint8_t answer[8];
  bool echo = false;
  const std::size_t received = ReadAnswer(link, answer, sizeof answer, 0, &request, &echo);
  if (echoed) *echoed = echo;
  std::uint32_t address = 0;
  if (!echo && received == kIdentifyFrameSize && answer[0] == kFrameStart && answer[1] < 0x80 && answer[2] < 0x80 &&
      answer[3] < 0x80 && answer[4] < 8) {
    address = FieldAddress(answer + 1);
  }
  if (address == kUnsetPanelAddress) address = 0;
  link.panelAddress = address;
  return address;
}

// Success needs all six bytes echoed unchanged, unlike the status queries, where the sixth byte
// carries the answer.
LinkResult SendModeCommand(LinkState& link, std::uint8_t command) {
  const Bytes frame = CommandFrame(link.panelAddress, command);
  WritePort(link, frame);
  std::uint8_t answer[kStatusReadSize];
  // With a maximum of six bytes the read ends as soon as the echo is complete. The larger buffer
  // makes ReadPort wait for one more read to come back empty.
  const std::size_t maximum = command == CMD_ENTER_CONFIG ? kCommandFrameSize : kStatusReadSize;
  const std::size_t received = ReadPort(link, answer, maximum, 0);
  return received == kCommandFrameSize && SameBytes(answer, frame.data(), kCommandFrameSize) ? LINK_OK : LINK_NO_ANSWER;
}

std::uint8_t QueryModeStatus(LinkState& link) { return QueryStatus(link, CMD_QUERY_MODE, 8); }

std::uint8_t QueryBusyStatus(LinkState& link) { return QueryStatus(link, CMD_QUERY_BUSY, 2); }

// Status 0x01 means asked for but not there yet and keeps the loop going, 0x03 is success, 0x05 is
// a refusal, and 0x00 or 0x02 fails because the request is no longer pending.
LinkResult EnterConfigMode(LinkState& link) {
  if (SendModeCommandTwice(link, CMD_ENTER_CONFIG) != LINK_OK) return LINK_NO_ANSWER;
  for (int poll = 0; poll < kEnterPolls; ++poll) {
    const std::uint8_t status = Poll([&] { return QueryModeStatus(link); }, 0, link.clock);
    if (status == kNoStatus) return LINK_NO_ANSWER;
    if (status & MODE_REFUSED) return LINK_REFUSED;
    if (!(status & MODE_REQUESTED)) return LINK_FAILED;
    if (status & MODE_CONFIG) return LINK_OK;
  }
  return LINK_FAILED;
}

// The mirror of entering: 0x02 keeps the loop going, 0x00 is success, 0x01 or 0x03 fails because
// configuration mode is still requested, and any value with 0x04 is a refusal.
LinkResult LeaveConfigMode(LinkState& link) {
  if (SendModeCommandTwice(link, CMD_LEAVE_CONFIG) != LINK_OK) return LINK_NO_ANSWER;
  for (int poll = 0; poll < kLeavePolls; ++poll) {
    const std::uint8_t status = Poll([&] { return QueryModeStatus(link); }, 0, link.clock);
    if (status == kNoStatus) return LINK_NO_ANSWER;
    if (status & MODE_REFUSED) return LINK_REFUSED;
    if (status & MODE_REQUESTED) return LINK_FAILED;
    if (!(status & MODE_CONFIG)) return LINK_OK;
  }
  return LINK_FAILED;
}

// The limit is a number of polls, not a time. A busy answer leads straight to the next poll; the
// 500 ms pause comes only before repeating a query that got no valid answer.
LinkResult WaitOperationDone(LinkState& link) {
  for (int poll = 0; poll < kBusyPolls; ++poll) {
    const std::uint8_t status = Poll([&] { return QueryBusyStatus(link); }, kBusyRetryPauseMs, link.clock);
    if (status == kNoStatus) return LINK_NO_ANSWER;
    if (status == 0) return LINK_OK;
  }
  return LINK_FAILED;
}

LinkResult SendDataFrame(LinkState& link, const std::uint8_t* data, std::size_t count, int replyDelayMs,
                         bool* declined) {
  bool declinedEveryTime = true;
  const auto finish = [&](LinkResult result) {
    if (declined) *declined = result != LINK_OK && declinedEveryTime;
    return result;
  };
  Bytes frame;
  try {
    frame = DataFrame(link.panelAddress, data, count);
  } catch (const std::bad_alloc&) {
    return finish(LINK_IO_ERROR);
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (WritePort(link, frame) < frame.size()) return finish(LINK_IO_ERROR);
    std::uint8_t answer[kStatusReadSize];
    const std::size_t received = ReadPort(link, answer, sizeof answer, replyDelayMs);
    const bool valid = EchoesHeader(answer, received, frame);
    const std::uint8_t status = valid ? answer[5] : kNoStatus;
    if (status == ACCEPT_OK) return finish(LINK_OK);
    if (status == ACCEPT_REFUSED || status == ACCEPT_REFUSED_2) return finish(LINK_REFUSED);
    if (status != ACCEPT_NOT_YET) declinedEveryTime = false;
  }
  return finish(LINK_FAILED);
}

LinkResult FetchDataFrame(LinkState& link, std::size_t capacity, std::uint8_t* out, std::size_t& received) {
  received = 0;
  Bytes answer;
  try {
    answer.resize(2 * capacity + kDataFrameOverhead + kFetchRoomToSpare);
  } catch (const std::bad_alloc&) {
    return LINK_IO_ERROR;
  }
  const Bytes frame = CommandFrame(link.panelAddress, CMD_FETCH);
  LinkResult result = LINK_NO_ANSWER;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (WritePort(link, frame) < frame.size()) return LINK_IO_ERROR;
    const std::size_t r = ReadPort(link, answer.data(), answer.size(), 0);
    result = JudgeFetchAnswer(answer.data(), r, frame, capacity, out, received);
    if (result == LINK_OK) return LINK_OK;
  }
  return result;
}

LinkResult EraseConfiguration(LinkState& link, bool* declined) {
  const std::uint8_t erase = OP_ERASE;
  const LinkResult sent = SendDataFrame(link, &erase, 1, kEraseReplyDelayMs, declined);
  if (sent != LINK_OK) return sent;
  if (const LinkResult r = WaitOperationDone(link); r != LINK_OK) return r;
  return FetchOperationResult(link);
}

// The image must hold all kBlockCount blocks; block 3, for example, is taken from offset 1536. A
// failure or a cancel leaves the blocks already sent in the panel.
LinkResult WriteConfiguration(LinkState& link, const std::uint8_t* image, const ProgressCallback& onBlock) {
  std::uint8_t data[4 + kBlockSize];
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    data[0] = OP_WRITE_BLOCK;
    data[1] = static_cast<std::uint8_t>(block);
    data[2] = 0x00;
    data[3] = 0x00;
    std::copy_n(image + block * kBlockSize, kBlockSize, data + 4);
    if (const LinkResult r = SendDataFrame(link, data, sizeof data, kWriteReplyDelayMs); r != LINK_OK) return r;
    if (const LinkResult r = WaitOperationDone(link); r != LINK_OK) return r;
    if (const LinkResult r = FetchOperationResult(link); r != LINK_OK) return r;
    // The callback also runs after the last block, so LINK_CANCELLED can be returned even when the
    // whole image was written.
    if (onBlock && onBlock()) return LINK_CANCELLED;
  }
  return LINK_OK;
}

// Blocks are stored straight into the image, so after a failure or a cancel it holds the new
// blocks up to that point and its former contents beyond them.
LinkResult ReadConfiguration(LinkState& link, std::uint8_t* image, const ProgressCallback& onBlock) {
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    const std::uint8_t request[2] = {OP_READ_BLOCK, static_cast<std::uint8_t>(block)};
    if (const LinkResult r = SendDataFrame(link, request, sizeof request, 0); r != LINK_OK) return r;
    if (const LinkResult r = WaitOperationDone(link); r != LINK_OK) return r;
    std::size_t received = 0;
    if (const LinkResult r = FetchDataFrame(link, kBlockSize, image + block * kBlockSize, received); r != LINK_OK) return r;
    // Rejects a short block, an empty success and an answer with more data than was asked for, of
    // which only the first kBlockSize bytes were stored.
    if (received != kBlockSize) return LINK_FAILED;
    if (onBlock && onBlock()) return LINK_CANCELLED;
  }
  return LINK_OK;
}

}  // namespace t16
