// Reading an input file whole: what comes back for every kind of path, and
// that nothing waits or reads past the limit.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_read.h"
#include "tests/support/temp_dir.h"
#include "platform/utf8_path.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;

class FileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::MakeTempDir("t16-read-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }
  void Put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

  fs::path dir;
};

TEST_F(FileRead, ARegularFileUpToTheLimit) {
  struct Case {
    std::string bytes;
    std::size_t limit;
    ReadStatus status;
    std::size_t kept;
  };
  const Case cases[] = {
      {"", 10, ReadStatus::kOk, 0},
      {"exactly10!", 10, ReadStatus::kOk, 10},
      {"eleven byte", 10, ReadStatus::kTooLarge, 11},
      {std::string(100000, 'x'), 10, ReadStatus::kTooLarge, 11},
      {std::string(100000, 'x'), 100000, ReadStatus::kOk, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes, limit " + std::to_string(c.limit));
    Put(dir / "f", c.bytes);
    const ReadResult result = ReadFileWhole((dir / "f").string(), c.limit);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.bytes, c.bytes.substr(0, c.kept));
  }
}

// A Cyrillic name reaches the system whole on Windows too.
TEST_F(FileRead, ACyrillicNameIsRead) {
  const fs::path file = dir / PathFromUtf8("объект") / PathFromUtf8("зона.t16");
  fs::create_directory(file.parent_path());
  Put(file, "bytes");
  const ReadResult result = ReadFileWhole(PathToUtf8(file), 10);
  EXPECT_EQ(result.status, ReadStatus::kOk) << result.error;
  EXPECT_EQ(result.bytes, "bytes");
}

TEST_F(FileRead, WhatIsNotARegularFileIsRefusedAtOnce) {
  fs::create_directory(dir / "folder");
#if defined(_WIN32)
  // The null device and a folder.
  const std::vector<fs::path> paths = {fs::path("NUL"), dir / "folder"};
#else
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A FIFO with no writer, an endless device and a folder: none may wait,
  // and none is read.
  const std::vector<fs::path> paths = {dir / "fifo", fs::path("/dev/zero"), dir / "folder"};
#endif
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    const ReadResult result = ReadFileWhole(path.string(), 1 << 20);
    EXPECT_EQ(result.status, ReadStatus::kNotRegularFile);
    EXPECT_TRUE(result.bytes.empty());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(FileRead, AMissingOrUnreadableFileSaysWhy) {
  const ReadResult missing = ReadFileWhole((dir / "missing").string(), 10);
  EXPECT_EQ(missing.status, ReadStatus::kCannotOpen);
#if defined(_WIN32)
  EXPECT_FALSE(missing.error.empty());  // in the words of the system, which Wine words otherwise
#else
  EXPECT_EQ(missing.error, "No such file or directory");
  if (::geteuid() != 0) {
    Put(dir / "secret", "x");
    ASSERT_EQ(::chmod((dir / "secret").c_str(), 0), 0);
    const ReadResult unreadable = ReadFileWhole((dir / "secret").string(), 10);
    EXPECT_EQ(unreadable.status, ReadStatus::kCannotOpen);
    EXPECT_EQ(unreadable.error, "Permission denied");
  }
#endif
}

}  // namespace
}  // namespace t16
