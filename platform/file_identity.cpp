/*
 * Compares two paths by the file they reach; a failed lookup gives false instead of an exception.
 */
#include "platform/file_identity.h"

#include <filesystem>
#include <system_error>

#include "platform/utf8_path.h"

namespace t16 {

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ignored;
  return std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), ignored);
}

}  // namespace t16
