// The inputs of the subcommands, read and judged alike.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "platform/file_read.h"
#include "platform/utf8_path.h"
#include "image/image.h"
#include "image/image_layout.h"

namespace t16::cli {

using layout::CONFIG_IMAGE_SIZE;

int InputError(const std::string& path, const ReadResult& read) {
  if (read.status == ReadStatus::kNotRegularFile) {
    std::fprintf(stderr, "t16c: '%s' is not a regular file\n", path.c_str());
  } else if (read.status == ReadStatus::kReadError) {
    std::fprintf(stderr, "t16c: cannot read '%s': %s\n", path.c_str(), read.error.c_str());
  } else {
    std::fprintf(stderr, "t16c: cannot read '%s'\n", path.c_str());
  }
  return kExitNoInput;
}

int LoadCodeFile(const std::string& path, const ReadResult& read, ConfigImage& image) {
  if (read.status != ReadStatus::kOk || read.bytes.size() != CONFIG_IMAGE_SIZE) {
    // Only the limit and one byte were read of a longer file: its length
    // comes from the file system.
    std::error_code ec;
    const std::size_t size =
        read.status == ReadStatus::kTooLarge ? std::filesystem::file_size(PathFromUtf8(path), ec) : read.bytes.size();
    std::fprintf(stderr, "t16c: '%s' is %zu bytes long, a code file is %zu\n", path.c_str(), size,
                 CONFIG_IMAGE_SIZE);
    return kExitDataError;
  }
  std::copy(read.bytes.begin(), read.bytes.end(), image.bytes.begin());
  if (!image.HasValidCrc()) {
    std::fprintf(stderr, "t16c: '%s' holds checksum 0x%04X, its bytes give 0x%04X\n", path.c_str(),
                 image.StoredCrc(), image.ComputedCrc());
    return kExitDataError;
  }
  return 0;
}

}  // namespace t16::cli
