/*
 * Asks the system afresh on each call and keeps no state.
 */
#include "platform/host.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace t16 {

std::string HostName() {
  char name[256] = {};
  // The last byte stays zero, since a truncated name may come unterminated.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string UtcTimestampNow() {
  const time_t now = ::time(nullptr);
  struct tm utc {};
  ::gmtime_r(&now, &utc);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0: 125 and 0 print as 2025-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

}  // namespace t16
