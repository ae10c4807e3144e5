// The console's side of WriteText, on a console of the test's own: what
// reaches the screen buffer is read back as characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/win32_text.h"

namespace t16 {
namespace {

class ConsoleWrite : public testing::Test {
 protected:
  void SetUp() override {
    // A console of the test's own: the one it was started with, if any, may
    // be a pipe's stand-in (Wine without a terminal) that cannot be read back.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    console_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    if (console_ != INVALID_HANDLE_VALUE) ::CloseHandle(console_);
  }

  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(console_, &info);
    return info.dwCursorPosition;
  }

  std::wstring ReadBack(COORD from, DWORD length) const {
    std::wstring shown(length, L'\0');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console_, shown.data(), length, from, &read);
    shown.resize(read);
    return shown;
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleWrite, CyrillicReachesTheScreenAsLetters) {
  const struct {
    const char* utf8;
    const wchar_t* shown;
  } kCases[] = {
      {"\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xBF\xD0\xB8\xD0\xBB\xD1\x8F\xD1\x86\xD0\xB8\xD1\x8F", L"Компиляция"},
      {"t16c: \xD0\x97\xD0\xBE\xD0\xBD\xD0\xB0 1 \xE2\x80\x94 \xD0\xA2\xD0\xA0\xD0\x95\xD0\x92\xD0\x9E\xD0\x93\xD0\x90",
       L"t16c: Зона 1 — ТРЕВОГА"},
      {"plain ASCII", L"plain ASCII"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    // Each case on a line of its own, from its first column.
    ASSERT_TRUE(WriteConsoleText(console_, "\n"));
    const COORD from = Cursor();
    ASSERT_TRUE(WriteConsoleText(console_, c.utf8));
    const std::wstring expected = c.shown;
    EXPECT_EQ(ReadBack(from, static_cast<DWORD>(expected.size())), expected);
    EXPECT_EQ(Cursor().X - from.X, static_cast<SHORT>(expected.size()));
  }
}

// WriteText's choice on a stream: standard error opened on the console goes
// through the console's call, and what stdio held before comes first.
TEST_F(ConsoleWrite, AStreamOnTheConsoleIsWrittenInUtf16) {
  std::FILE* stream = std::freopen("CONOUT$", "w", stderr);  // the test's report stays on stdout
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(WriteConsoleText(console_, "\n"));
  const COORD from = Cursor();
  std::fputs("held ", stream);
  WriteText(stream, "\xD0\x92\xD0\xB5\xD1\x80\xD1\x81\xD0\xB8\xD1\x8F");
  std::fflush(stream);
  const std::wstring expected = L"held Версия";
  EXPECT_EQ(ReadBack(from, static_cast<DWORD>(expected.size())), expected);
}

// A file and NUL, a character device too, are left to the byte path.
TEST(ConsoleWriteToFile, AFileOrNulIsLeftToTheBytePath) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring path = std::wstring(folder) + L"t16-console-test.txt";
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteConsoleText(file, "\xD0\x97\xD0\xBE\xD0\xBD\xD0\xB0"));
  LARGE_INTEGER size{};
  ::GetFileSizeEx(file, &size);
  EXPECT_EQ(size.QuadPart, 0);
  ::CloseHandle(file);

  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteConsoleText(nul, "\xD0\x97\xD0\xBE\xD0\xBD\xD0\xB0"));
  ::CloseHandle(nul);
}

// A stream on a file gets the UTF-8 bytes as they are, as on Linux.
TEST(ConsoleWriteToFile, AStreamOnAFileGetsTheBytes) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  const std::string text = "t16c: \xD0\x97\xD0\xBE\xD0\xBD\xD0\xB0\n";
  WriteText(stream, text);
  std::rewind(stream);
  std::string read(64, '\0');
  read.resize(std::fread(read.data(), 1, read.size(), stream));
  EXPECT_EQ(read, text);
  std::fclose(stream);
}

}  // namespace
}  // namespace t16
