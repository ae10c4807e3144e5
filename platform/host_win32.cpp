/*
 * Takes both values from Windows on each call, storing nothing.
 */
#include "platform/host.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32_text.h"

namespace t16 {

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // On success size changes from the buffer's capacity to the name's length without its
  // terminator.
  if (!::GetComputerNameW(name, &size) || size == 0) return "localhost";
  return WideToUtf8(std::wstring(name, size));
}

std::string UtcTimestampNow() {
  SYSTEMTIME utc{};
  ::GetSystemTime(&utc);
  char text[64];
  // SYSTEMTIME holds the full year and counts months from 1, so nothing is added.
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                utc.wMinute, utc.wSecond);
  return text;
}

}  // namespace t16
