/*
 * Turns block counts and milliseconds into the Russian texts of a transfer, the end line and the
 * time left, without keeping any state between calls.
 */
#include "link/transfer_report.h"

namespace t16 {

std::string FormatDuration(std::int64_t ms) {
  // Rounded before the split into minutes, so 59,500 ms gives "1 мин 0 с" and never "60 с".
  const std::int64_t seconds = (ms + 500) / 1000;
  const std::string rest = std::to_string(seconds % 60) + " с";
  if (seconds < 60) return rest;
  return std::to_string(seconds / 60) + " мин " + rest;
}

// Russian counts: 1, 21, 101 блок; 2–4, 22–24 блока; 0, 5–20, 25–30 блоков.
std::string FormatBlockCount(int blocks) {
  const int lastTwo = blocks % 100, last = blocks % 10;
  const char* word = "блоков";
  // The last two digits rule out the teens: 111 and 112 both take "блоков", while 101 takes
  // "блок".
  if (last == 1 && lastTwo != 11) word = "блок";
  else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) word = "блока";
  return std::to_string(blocks) + " " + word;
}

std::string FormatTransferSummary(TransferSummaryKind kind, const std::string& port, int blocks,
                                  std::int64_t elapsedMs) {
  std::string head;
  switch (kind) {
    case TransferSummaryKind::kWrite:
      head = "Конфигурация записана в прибор (" + port + ")";
      break;
    case TransferSummaryKind::kWriteVerified:
      head = "Конфигурация записана в прибор (" + port + ") и проверена";
      break;
    case TransferSummaryKind::kRead:
      head = "Конфигурация прочитана из прибора (" + port + ")";
      break;
    case TransferSummaryKind::kCompare:
      head = "Конфигурация прибора (" + port + ") сравнена";
      break;
  }
  // For example, 112 blocks in 83,400 ms end the line with "112 блоков за 1 мин 23 с".
  return head + ": " + FormatBlockCount(blocks) + " за " + FormatDuration(elapsedMs);
}

std::optional<std::int64_t> EstimateTimeLeftMs(int blocksDone, std::int64_t elapsedMs, int totalBlocks) {
  if (blocksDone < kBlocksBeforeEstimate || blocksDone >= totalBlocks || elapsedMs < 0) return std::nullopt;
  // Assumes the remaining blocks go at the average pace so far: 28 of 112 blocks in 10,000 ms
  // leave 10,000 * 84 / 28 = 30,000 ms. Dividing first would lose the fraction and give 29,988.
  return elapsedMs * (totalBlocks - blocksDone) / blocksDone;
}

std::string FormatTimeLeft(int blocksDone, std::int64_t elapsedMs, int totalBlocks) {
  const auto left = EstimateTimeLeftMs(blocksDone, elapsedMs, totalBlocks);
  // Empty while there is no estimate.
  return left ? "осталось около " + FormatDuration(*left) : std::string();
}

}  // namespace t16
