// The results the file writers of every system give alike. Private to
// platform/.
#pragma once

#include "platform/safe_write.h"

namespace t16 {

inline WriteResult AcceptedWrite() {
  WriteResult result;
  result.ok = true;
  return result;
}

inline WriteResult RefusedNotRegularFile() {
  WriteResult result;
  result.notRegularFile = true;
  result.error = "not a regular file";
  return result;
}

}  // namespace t16
