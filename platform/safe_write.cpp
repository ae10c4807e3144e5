// What is the same on every system: a whole file is one piece.
#include "platform/safe_write.h"

namespace t16 {

WriteResult WriteFileReplacing(const std::string& requestedPath, const void* data, std::size_t size,
                               ReadOnlyTarget readOnly) {
  ReplacingFile file;
  if (WriteResult opened = file.Open(requestedPath, readOnly); !opened.ok) return opened;
  file.Append(data, size);
  return file.Commit();
}

}  // namespace t16
