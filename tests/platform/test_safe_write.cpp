// Replacing a whole file: what a failed or refused write leaves on disk.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "platform/safe_write.h"
#include "tests/support/temp_dir.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;

// Tests whole-file writing against a real folder: each test plants files there, runs a write, then
// reads the folder back to see what changed. The fixture makes a fresh folder before a test and
// removes it after, so the cases share nothing on disk. Two results are checked beside the
// returned status: the bytes now under the target's name, and the folder's entries, where a
// leftover temporary would show. Failures are brought about with a file-size limit, permissions,
// missing folders and special files. The POSIX and Windows blocks hold the cases that depend on
// the system.
class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::MakeTempDir("t16-write-");
    // A fatal failure here makes gtest skip the test body; with an empty dir its paths would be
    // relative to the current folder.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Binary mode and stream-buffer iterators return the bytes unchanged, whitespace included. A
  // file that cannot be opened reads as an empty string, so comparing with known text also proves
  // that the file exists.
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next step looks at it. An existing file is cut to nothing first.
  void Put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // Counts the direct entries of the folder, names starting with a dot included; what lies in
  // subfolders is not counted.
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  WriteResult Write(const fs::path& file, const std::string& bytes) {
    return WriteFileReplacing(file.string(), bytes.data(), bytes.size());
  }

  fs::path dir;
};

// A file made piece by piece replaces the target only when committed; one
// given up, or whose write failed, leaves the target and the folder as they were.
TEST_F(SafeWrite, AFileMadeInPiecesReplacesTheTargetOnlyWhenCommitted) {
  const fs::path file = dir / "run.vcd";
  Put(file, "old");
  {
    // The inner block ends this object's life without a Commit, so the checks after it see what
    // its destructor leaves behind.
    ReplacingFile given_up;
    ASSERT_TRUE(given_up.Open(file.string()).ok);
    EXPECT_TRUE(given_up.Append("new", 3));
  }
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Entries(), 1u);

  ReplacingFile pieces;
  ASSERT_TRUE(pieces.Open(file.string()).ok);
  for (const std::string piece : {"one ", "two ", "three"}) EXPECT_TRUE(pieces.Append(piece.data(), piece.size()));
  const WriteResult committed = pieces.Commit();
  EXPECT_TRUE(committed.ok) << committed.error;
  EXPECT_EQ(Read(file), "one two three");
  EXPECT_EQ(Entries(), 1u);
  // Opening checks the target at once.
  EXPECT_EQ(ReplacingFile().Open((dir / "missing" / "run.vcd").string()).ok, false);
}

// Permission bits, symbolic links (administrators only on Windows) and a
// file-size limit are POSIX matters.
#if !defined(_WIN32)
TEST_F(SafeWrite, ReplacesAndKeepsThePermissions) {
  const fs::path file = dir / "code.dat";
  Put(file, "old");
  // 0640 differs from both 0600 and 0644, so a replacement that merely kept common creation
  // permissions would be noticed.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const WriteResult result = Write(file, "new bytes");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Read(file), "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also carries and keeps the permission, set-id
  // and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), 1u) << "no temporary left";
}

TEST_F(SafeWrite, ALinkStaysALinkAndItsTargetGetsTheBytes) {
  const fs::path real = dir / "real.t16";
  const fs::path link = dir / "link.t16";
  Put(real, "old");
  fs::create_symlink(real, link);
  EXPECT_TRUE(Write(link, "new").ok);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(real), "new");
}

TEST_F(SafeWrite, AFullDiskLeavesTheOldFile) {
  const fs::path file = dir / "zone.t16";
  Put(file, "old");
  // Declared outside the block so that it outlives the limit, and the checks run with the limit
  // lifted.
  WriteResult result;
  {
    // The 3 bytes of the old file fit under 4, the 100 new ones do not, so the write has to fail
    // part way.
    const testing::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.active());
    result = Write(file, std::string(100, 'x'));
  }
  EXPECT_FALSE(result.ok);
  // This failure comes after writing has begun; the missing-folder and read-only cases, refused
  // earlier, expect false here.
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

// The user was asked and said yes: the file is replaced and stays read-only.
TEST_F(SafeWrite, AReadOnlyFileIsReplacedWhenAskedAndStaysReadOnly) {
  const fs::path file = dir / "main.t16";
  Put(file, "old");
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(file, readOnly);
  const WriteResult result = WriteFileReplacing(file.string(), "new", 3, ReadOnlyTarget::kReplace);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Read(file), "new");
  // Owner write is the one bit tested, which works on both systems: on Windows the permissions
  // reflect just the read-only attribute.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);  // so that it can be removed
}

#if !defined(_WIN32)

// Every kind of file that is not a regular one, made in the test's folder.
// Returns false when this process may not make that kind (a device node
// needs root).
struct SpecialFile {
  // Serves as the trace label and also as the file's name in the test folder.
  const char* kind;
  std::function<bool(const fs::path&)> make;
};

const SpecialFile kSpecialFiles[] = {
    {"directory", [](const fs::path& p) { return fs::create_directory(p); }},
    {"FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"socket",
     [](const fs::path& p) {
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
       // Binding is what creates the socket's entry in the folder; closing the descriptor
       // afterwards does not remove it.
       const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       ::close(fd);
       return bound;
     }},
    // The same device as /dev/null, so that a fault replaces nothing real.
    {"character device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
};

TEST_F(SafeWrite, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
  for (const SpecialFile& special : kSpecialFiles) {
    SCOPED_TRACE(special.kind);
    const fs::path target = dir / special.kind;
    if (!special.make(target)) {
      std::printf("not made here: %s\n", special.kind);
      continue;
    }
    // symlink_status does not follow links, so the type recorded is that of the entry itself.
    const auto typeBefore = fs::symlink_status(target).type();
    // The list is built before the loop body first runs, so all three calls have been made by
    // then, and the type check after the loop covers them together.
    for (const auto& [how, result] : {std::pair{"replacing", Write(target, "bytes")},
                                      std::pair{"in place", WriteFileInPlace(target.string(), "bytes", 5)},
                                      std::pair{"checked", CheckReplaceable(target.string())}}) {
      SCOPED_TRACE(how);
      EXPECT_FALSE(result.ok);
      EXPECT_TRUE(result.notRegularFile);
      EXPECT_EQ(result.error, "not a regular file");
    }
    EXPECT_EQ(fs::symlink_status(target).type(), typeBefore);
    // A link to it is refused the same way.
    const fs::path link = dir / (std::string(special.kind) + ".link");
    fs::create_symlink(target, link);
    EXPECT_TRUE(Write(link, "bytes").notRegularFile);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::symlink_status(target).type(), typeBefore);
  }
  std::size_t left = 0;
  // Adds one for each name holding the temporary's mark. A plain entry count would not do, since
  // the number of special files depends on what this process could make.
  for (const auto& entry : fs::directory_iterator(dir)) left += entry.path().filename().string().find(".t16tmp-") != std::string::npos;
  EXPECT_EQ(left, 0u) << "no temporary left";
}

TEST_F(SafeWrite, ADanglingLinkIsWrittenThroughAndStaysALink) {
  fs::create_directory(dir / "sub");
  for (const char* pointsTo : {"new.dat", "sub/new.dat"}) {
    SCOPED_TRACE(pointsTo);
    // "new.dat" gives link-here and "sub/new.dat" gives link-sub, so the two rounds do not
    // collide.
    const fs::path link = dir / (std::string("link-") + (pointsTo[0] == 's' ? "sub" : "here"));
    fs::create_symlink(pointsTo, link);  // relative: resolved against the link's folder
    const WriteResult result = Write(link, "new");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(dir / pointsTo), "new");
  }
  const fs::path loop = dir / "loop";
  // The link names itself, so following it never reaches a file, and the write must report failure
  // rather than go round forever.
  fs::create_symlink("loop", loop);
  EXPECT_FALSE(Write(loop, "x").ok);
}

TEST_F(SafeWrite, TheTemporaryOfAKilledRunIsRemovedByTheNextWrite) {
  const fs::path file = dir / "code.dat";
  Put(file, "old");
  // A process that has ended owns these; one that runs (this one) does not
  // lose its own, nor does another target lose its.
  const pid_t child = ::fork();
  // _exit ends the child without running exit handlers or flushing output buffers copied from the
  // test program.
  if (child == 0) ::_exit(0);
  // A failed fork gives -1 and stops the test here. The wait that follows also reaps the child;
  // until then its id would still belong to a zombie process.
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  const std::string alive = std::to_string(::getpid());
  // The name is a dot, the target's name, the mark, the owner's process id and a suffix: for child
  // 4321, ".code.dat.t16tmp-4321-aB3xYz". Each file below changes one part of this pattern and
  // must survive.
  Put(dir / (".code.dat.t16tmp-" + dead + "-aB3xYz"), "partial");
  Put(dir / (".code.dat.t16tmp-" + alive + "-aB3xYz"), "being written");
  Put(dir / (".other.dat.t16tmp-" + dead + "-aB3xYz"), "another target's");
  Put(dir / ".code.dat.t16tmp-notapid", "not ours");
  ASSERT_TRUE(Write(file, "new").ok);
  EXPECT_EQ(Read(file), "new");
  EXPECT_FALSE(fs::exists(dir / (".code.dat.t16tmp-" + dead + "-aB3xYz")));
  EXPECT_TRUE(fs::exists(dir / (".code.dat.t16tmp-" + alive + "-aB3xYz")));
  EXPECT_TRUE(fs::exists(dir / (".other.dat.t16tmp-" + dead + "-aB3xYz")));
  EXPECT_TRUE(fs::exists(dir / ".code.dat.t16tmp-notapid"));
}

#endif

// A target may exist or be a new name in an existing folder; a missing folder, or a file in the
// place of a folder, is refused. The last three checks show that asking neither creates nor
// changes anything.
TEST_F(SafeWrite, CheckReplaceableAsksWhatTheWriteWouldRefuse) {
  Put(dir / "old.dat", "old");
  EXPECT_TRUE(CheckReplaceable((dir / "old.dat").string()).ok);
  EXPECT_TRUE(CheckReplaceable((dir / "new.dat").string()).ok);
  EXPECT_FALSE(CheckReplaceable((dir / "missing" / "new.dat").string()).ok);
  EXPECT_FALSE(CheckReplaceable((dir / "old.dat" / "new.dat").string()).ok);
  EXPECT_EQ(Read(dir / "old.dat"), "old");
  EXPECT_FALSE(fs::exists(dir / "new.dat"));
  EXPECT_EQ(Entries(), 1u);
}

#if !defined(_WIN32)
TEST_F(SafeWrite, InPlaceWritesIntoTheFileItselfAndCutsItToSize) {
  const fs::path file = dir / "zone.t16";
  Put(file, "a much longer old text");
  struct stat before {}, after {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  // The old text has 22 bytes. Without the cut, the 5 new ones would leave "shorth longer old
  // text".
  const WriteResult result = WriteFileInPlace(file.string(), "short", 5);
  EXPECT_TRUE(result.ok) << result.error;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The same inode means the same file; one renamed over the target would bring its own.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Read(file), "short");
  {
    const testing::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.active());
    EXPECT_FALSE(WriteFileInPlace(file.string(), "longer than four", 16).ok);
  }
}

// A disk that fills up during the write is met before any byte of the file
// is overwritten: the file stays its old self, not a mix cut at the limit.
TEST_F(SafeWrite, InPlaceFindsAFullDiskBeforeOverwritingAByte) {
  const fs::path file = dir / "code.dat";
  const std::string old(40'000, 'o');
  // The limit of 49152 lies between the old 40000 bytes and the new 57344. A plain overwrite would
  // replace all the old bytes before failing at the limit.
  const std::string image(57'344, 'n');
  Put(file, old);
  {
    const testing::FileSizeLimit limit(49'152);
    ASSERT_TRUE(limit.active());
    const WriteResult result = WriteFileInPlace(file.string(), image.data(), image.size());
    EXPECT_FALSE(result.ok);
    // EFBIG is the system's error for growing a file past the size limit.
    EXPECT_EQ(result.error, std::strerror(EFBIG));
  }
  // Space gained past the old end during the attempt must be given back too, so the size is
  // checked as well as the bytes.
  EXPECT_EQ(fs::file_size(file), old.size());
  EXPECT_EQ(Read(file), old);
  // The same call succeeds once the limit is gone, which shows that the limit alone caused the
  // failure.
  EXPECT_TRUE(WriteFileInPlace(file.string(), image.data(), image.size()).ok);
  EXPECT_EQ(Read(file), image);
}

#endif

#if defined(_WIN32)
// The Windows sides of what the POSIX cases above show with FIFOs, devices
// and signals.
TEST_F(SafeWrite, OnWindowsAFolderOrDeviceIsRefusedAndACyrillicNameIsWritten) {
  fs::create_directory(dir / "folder");
  for (const std::string& target : {(dir / "folder").string(), std::string("NUL")}) {
    SCOPED_TRACE(target);
    const WriteResult result = WriteFileReplacing(target, "x", 1);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.notRegularFile);
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder"));

  const fs::path cyrillic = dir / fs::path(u8"код зоны.dat");
  Put(cyrillic, "old");
  const std::u8string name = cyrillic.u8string();
  // The UTF-8 bytes are copied one by one into a std::string. The Write helper is not used because
  // path::string() converts to the system's code page on Windows.
  const WriteResult written = WriteFileReplacing(std::string(name.begin(), name.end()), "new", 3);
  EXPECT_TRUE(written.ok) << written.error;
  EXPECT_EQ(Read(cyrillic), "new");
  // The two entries are the folder and the Cyrillic file.
  EXPECT_EQ(Entries(), 2u) << "no temporary left";
}

TEST_F(SafeWrite, OnWindowsTheTemporaryOfAnEndedProcessIsRemoved) {
  const fs::path file = dir / "code.dat";
  Put(file, "old");
  // This test program, asked to run no test, ends at once: its id is free.
  wchar_t self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // The quotes keep a program path with spaces as one argument; the filter excludes every test.
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=-*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  ASSERT_TRUE(::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
  ::WaitForSingleObject(child.hProcess, INFINITE);
  const std::string dead = std::to_string(child.dwProcessId);
  const std::string alive = std::to_string(::GetCurrentProcessId());
  Put(dir / (".code.dat.t16tmp-" + dead + "-aB3xYz"), "partial");
  Put(dir / (".code.dat.t16tmp-" + alive + "-aB3xYz"), "being written");
  Put(dir / ".code.dat.t16tmp-notapid", "not ours");
  // The child's handles are closed after this write, not before: Windows does not reuse a process
  // id while a handle to that process is open.
  ASSERT_TRUE(Write(file, "new").ok);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  EXPECT_EQ(Read(file), "new");
  EXPECT_FALSE(fs::exists(dir / (".code.dat.t16tmp-" + dead + "-aB3xYz")));
  EXPECT_TRUE(fs::exists(dir / (".code.dat.t16tmp-" + alive + "-aB3xYz")));
  EXPECT_TRUE(fs::exists(dir / ".code.dat.t16tmp-notapid"));
}

TEST_F(SafeWrite, OnWindowsInPlaceWritesIntoTheFileItselfAndCutsItToSize) {
  const fs::path file = dir / "zone.t16";
  Put(file, "a much longer old text");
  const WriteResult result = WriteFileInPlace(file.string(), "short", 5);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Read(file), "short");
  // One entry means that writing in place left no second file beside the target.
  EXPECT_EQ(Entries(), 1u);
}
#endif

}  // namespace
}  // namespace t16
