// A fresh, empty directory under the system's temporary directory, on Linux
// and Windows alike (mkdtemp is POSIX only). Empty path when none could be
// made.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace t16::testing {

inline std::filesystem::path MakeTempDir(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::random_device entropy;
  std::mt19937_64 random((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(random() % 1000000000));
    // create_directory is false for a directory that already exists: someone else's.
    if (std::filesystem::create_directory(candidate, ec)) return candidate;
  }
  return {};
}

}  // namespace t16::testing
