// The end line of a good transfer and the time still to wait, as the window
// and t16c show them.
#include <gtest/gtest.h>

#include "link/transfer_report.h"

namespace t16 {
namespace {

TEST(TransferReport, SummaryOfEachKind) {
  struct Case {
    TransferSummaryKind kind;
    int blocks;
    std::int64_t elapsedMs;
    std::string line;
  };
  const Case cases[] = {
      {TransferSummaryKind::kWrite, 112, 160000, "Конфигурация записана в прибор (COM3): 112 блоков за 2 мин 40 с"},
      {TransferSummaryKind::kWriteVerified, 112, 321400,
       "Конфигурация записана в прибор (COM3) и проверена: 112 блоков за 5 мин 21 с"},
      {TransferSummaryKind::kRead, 112, 16499, "Конфигурация прочитана из прибора (COM3): 112 блоков за 16 с"},
      {TransferSummaryKind::kCompare, 112, 59500, "Конфигурация прибора (COM3) сравнена: 112 блоков за 1 мин 0 с"},
      {TransferSummaryKind::kRead, 1, 400, "Конфигурация прочитана из прибора (COM3): 1 блок за 0 с"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTransferSummary(c.kind, "COM3", c.blocks, c.elapsedMs), c.line);
  }
  EXPECT_EQ(FormatTransferSummary(TransferSummaryKind::kWrite, "/dev/pts/7", 112, 61000),
            "Конфигурация записана в прибор (/dev/pts/7): 112 блоков за 1 мин 1 с");
}

TEST(TransferReport, BlockCountsInRussian) {
  const std::pair<int, std::string> cases[] = {
      {0, "0 блоков"},    {1, "1 блок"},     {2, "2 блока"},     {4, "4 блока"},     {5, "5 блоков"},
      {11, "11 блоков"},  {12, "12 блоков"}, {14, "14 блоков"},  {21, "21 блок"},    {22, "22 блока"},
      {101, "101 блок"},  {111, "111 блоков"}, {112, "112 блоков"},
  };
  for (const auto& [blocks, text] : cases) EXPECT_EQ(FormatBlockCount(blocks), text) << blocks;
}

// A scripted pace: the blocks done and the time they took, and what is said
// of the rest of 112.
TEST(TransferReport, TimeLeftFromThePaceSoFar) {
  struct Case {
    int done;
    std::int64_t elapsedMs;
    std::string said;
  };
  const Case cases[] = {
      {0, 0, ""},
      {1, 1430, ""},
      {2, 2860, ""},  // too few blocks to tell a pace
      {3, 4290, "осталось около 2 мин 36 с"},                 // 1.43 s a block, 109 to go
      {56, 80080, "осталось около 1 мин 20 с"},               // half way
      {100, 143000, "осталось около 17 с"},
      {111, 158730, "осталось около 1 с"},
      {112, 160160, ""},  // done
      {10, 30000, "осталось около 5 мин 6 с"},                // a slower line: 3 s a block
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimeLeft(c.done, c.elapsedMs, 112), c.said) << c.done;
  }
  EXPECT_EQ(EstimateTimeLeftMs(56, 80080, 112), 80080);
  EXPECT_EQ(EstimateTimeLeftMs(2, 2860, 112), std::nullopt);
}

}  // namespace
}  // namespace t16
