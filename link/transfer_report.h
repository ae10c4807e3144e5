// What a transfer tells the installer besides its stages: the line that says
// a good transfer is done, and while the blocks go, the time still to wait.
// Plain text (UTF-8), shared by the transfer window and t16c.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace t16 {

// Why a write to the panel does not start: the program did not compile.
inline constexpr const char* kWriteRefusedUncompiled = "Компиляция не выполнена. Запись не возможна.";

enum class TransferSummaryKind { kWrite, kWriteVerified, kRead, kCompare };

// "Конфигурация записана в прибор (PORT): 112 блоков за 2 мин 40 с", and
// the same facts for a write checked by reading it back, a read and a
// comparison.
std::string FormatTransferSummary(TransferSummaryKind kind, const std::string& port, int blocks,
                                  std::int64_t elapsedMs);

// "2 мин 40 с", "45 с": whole seconds, the nearest.
std::string FormatDuration(std::int64_t ms);

// "112 блоков", "1 блок", "3 блока".
std::string FormatBlockCount(int blocks);

// A guess needs a pace: none before this many blocks have gone.
inline constexpr int kBlocksBeforeEstimate = 3;

// The time left at the pace so far: elapsedMs for blocksDone of totalBlocks.
// None before kBlocksBeforeEstimate blocks, nor once all are done.
std::optional<std::int64_t> EstimateTimeLeftMs(int blocksDone, std::int64_t elapsedMs, int totalBlocks);

// "осталось около 1 мин 20 с", or empty when there is no estimate yet.
std::string FormatTimeLeft(int blocksDone, std::int64_t elapsedMs, int totalBlocks);

}  // namespace t16
