// Writing a whole file so that a failure never destroys what was there:
// the bytes go to a new temporary file beside the target, are flushed to
// disk, and only then replace the target by a rename.
#pragma once

#include <cstddef>
#include <string>

namespace t16 {

struct WriteResult {
  bool ok = false;
  bool created = false;  // the temporary file could be created at all
  std::string error;     // the system's reason when not ok
};

// A replaced file keeps its permissions; a new one gets the umask's. A link
// is followed and stays a link; a file the user may not write is refused.
// Short writes and a full disk are failures: the temporary is removed and
// the target is left as it was.
WriteResult WriteFileReplacing(const std::string& path, const void* data, std::size_t size);

}  // namespace t16
