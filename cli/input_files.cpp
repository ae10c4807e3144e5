// The inputs of the subcommands, read and judged alike.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli/commands.h"
#include "compiler/parser/driver.h"
#include "image/text_forms.h"
#include "platform/console.h"
#include "platform/file_read.h"
#include "platform/utf8_path.h"
#include "image/image.h"
#include "image/image_layout.h"

namespace t16::cli {

using layout::CONFIG_IMAGE_SIZE;

// Only kReadError prints the reason held in read.error; a status not named here gets the bare
// line. That would include a file over the limit, which is why RunTranslate deals with kTooLarge
// before calling.
int InputError(const std::string& path, const ReadResult& read) {
  if (read.status == ReadStatus::kNotRegularFile) {
    PrintText(stderr, "t16c: '%s' is not a regular file\n", PrintableText(path).c_str());
  } else if (read.status == ReadStatus::kReadError) {
    PrintText(stderr, "t16c: cannot read '%s': %s\n", PrintableText(path).c_str(), read.error.c_str());
  } else {
    PrintText(stderr, "t16c: cannot read '%s'\n", PrintableText(path).c_str());
  }
  return kExitNoInput;
}

int RefuseOutputOverInput(const std::string& option, const std::string& output, const std::vector<RunInput>& inputs) {
  // Built in the order of inputs, so that the index found in paths also finds the input's kind:
  // with a source and one included file, index 1 is reported as the included file.
  std::vector<std::string> paths;
  for (const RunInput& input : inputs) paths.push_back(input.path);
  const std::optional<std::size_t> named = ProjectFileNamedBy(paths, output);
  // Tests whether there is an index, not its value: index 0, the source itself, is a match.
  if (!named) return 0;
  return UsageError(option + " names the " + inputs[*named].what + " '" + PrintableText(inputs[*named].path) + "'");
}

// Relies on the list having the source first: {a, b, c} gives one source file and two included
// files, and an empty list gives no inputs.
std::vector<RunInput> ProjectInputs(const std::vector<std::string>& projectFiles) {
  std::vector<RunInput> inputs;
  for (std::size_t k = 0; k < projectFiles.size(); ++k) {
    inputs.push_back({k == 0 ? "source file" : "included file", projectFiles[k]});
  }
  return inputs;
}

int LoadCodeFile(const std::string& path, const ReadResult& read, ConfigImage& image) {
  if (read.status != ReadStatus::kOk || read.bytes.size() != CONFIG_IMAGE_SIZE) {
    // Only the limit and one byte were read of a longer file: its length
    // comes from the file system.
    std::error_code ec;
    // With ec, a file that has vanished since it was read does not throw here.
    const std::size_t size =
        read.status == ReadStatus::kTooLarge ? std::filesystem::file_size(PathFromUtf8(path), ec) : read.bytes.size();
    PrintText(stderr, "t16c: '%s' is %zu bytes long, a code file is %zu\n", PrintableText(path).c_str(), size,
                 CONFIG_IMAGE_SIZE);
    return kExitDataError;
  }
  // The size check above bounds this copy. The checksum is computed over image, so the bytes must
  // go in first, and a refused file leaves them there: image counts only when 0 is returned.
  std::copy(read.bytes.begin(), read.bytes.end(), image.bytes.begin());
  if (!image.HasValidCrc()) {
    PrintText(stderr, "t16c: '%s' holds checksum 0x%04X, its bytes give 0x%04X\n", PrintableText(path).c_str(),
                 image.StoredCrc(), image.ComputedCrc());
    return kExitDataError;
  }
  return 0;
}

}  // namespace t16::cli
