// Where and when a report is made: the machine's name and the wall-clock
// time, as reports for other tools carry them. Kept apart from the report's
// writer, which takes both as values, so that tests can fix them.
#pragma once

#include <string>

namespace t16 {

// The machine's network name (UTF-8), "localhost" when the system has none.
std::string HostName();

// The time now in UTC as "YYYY-MM-DDTHH:MM:SS" (no zone: the form JUnit
// readers take).
std::string UtcTimestampNow();

}  // namespace t16
