// Replacing a whole file: what a failed or refused write leaves on disk.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_size_limit.h"
#include "safe_write.h"
#include "temp_dir.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::MakeTempDir("t16-write-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  WriteResult Write(const fs::path& file, const std::string& bytes) {
    return WriteFileReplacing(file.string(), bytes.data(), bytes.size());
  }

  fs::path dir;
};

// Permission bits and a file-size limit are POSIX matters.
#if !defined(_WIN32)
TEST_F(SafeWrite, ReplacesAndKeepsThePermissions) {
  const fs::path file = dir / "code.dat";
  Put(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const WriteResult result = Write(file, "new bytes");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Read(file), "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), 1u) << "no temporary left";
}

#endif

// Windows gives symbolic links to administrators only.
#if !defined(_WIN32)
TEST_F(SafeWrite, ALinkStaysALinkAndItsTargetGetsTheBytes) {
  const fs::path real = dir / "real.t16";
  const fs::path link = dir / "link.t16";
  Put(real, "old");
  fs::create_symlink(real, link);
  EXPECT_TRUE(Write(link, "new").ok);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(real), "new");
}
#endif

#if !defined(_WIN32)
TEST_F(SafeWrite, AFullDiskLeavesTheOldFile) {
  const fs::path file = dir / "zone.t16";
  Put(file, "old");
  WriteResult result;
  {
    const testing::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.active());
    result = Write(file, std::string(100, 'x'));
  }
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.created);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Entries(), 1u) << "no temporary left";
}

#endif

TEST_F(SafeWrite, AFolderThatDoesNotExistIsNotCreated) {
  const WriteResult result = Write(dir / "missing" / "code.dat", "x");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.created);
}

TEST_F(SafeWrite, AReadOnlyFileIsRefusedNotReplaced) {
#if !defined(_WIN32)
  if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
#endif
  const fs::path file = dir / "code.dat";
  Put(file, "old");
  // On Windows this sets the read-only attribute.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const WriteResult result = Write(file, "new");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.created);
  EXPECT_EQ(Read(file), "old");
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);  // so that it can be removed
}

}  // namespace
}  // namespace t16
