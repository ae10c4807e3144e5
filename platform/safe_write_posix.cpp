#include "platform/safe_write.h"
#include "platform/write_results.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace t16 {
namespace {

constexpr const char* kTempMarker = ".t16tmp-";

// The mode a new file gets from open(2) with 0666: the umask applied.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int WriteAll(int fd, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return n == 0 ? EIO : errno;
    }
  }
  return 0;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write through path would reach. Links are followed one by one
// rather than by realpath(3), which fails on a dangling link: its target is
// the file to create, and the link must stay.
struct Target {
  std::string path;
  int error = 0;
};

Target ResolveTarget(const std::string& requested) {
  Target target{requested};
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(target.path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
      target.error = n < 0 ? errno : ENAMETOOLONG;
      return target;
    }
    link.resize(static_cast<std::size_t>(n));
    target.path = link.front() == '/' ? link : DirectoryOf(target.path) + "/" + link;
  }
  target.error = ELOOP;
  return target;
}

WriteResult Refused(int err) {
  WriteResult result;
  result.error = std::strerror(err);
  return result;
}

WriteResult Accepted() { return AcceptedWrite(); }
WriteResult RefusedNotRegular() { return RefusedNotRegularFile(); }

// The refusals common to every kind of write. `exists` tells whether there
// is a file to keep the mode of.
WriteResult CheckTarget(const std::string& path, struct stat& existing, bool& exists,
                        ReadOnlyTarget readOnly = ReadOnlyTarget::kRefuse) {
  exists = ::stat(path.c_str(), &existing) == 0;
  if (!exists) {
    if (errno != ENOENT) return Refused(errno);
    return Accepted();
  }
  if (!S_ISREG(existing.st_mode)) return RefusedNotRegular();
  // The rename would replace a file its owner made read-only: refuse, as a
  // write into the file itself would be refused.
  if (readOnly == ReadOnlyTarget::kRefuse && ::access(path.c_str(), W_OK) != 0) return Refused(errno);
  return Accepted();
}

std::string TempPrefix(const std::string& path) { return "." + NameOf(path) + kTempMarker; }

// Removes the temporaries of target that no running process owns.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const std::string prefix = TempPrefix(path);
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (end == name.c_str() + prefix.size() || *end != '-' || pid <= 0) continue;
    if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink((directory + "/" + name).c_str());
    }
  }
  ::closedir(dir);
}

std::string TempName(const std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::string name = DirectoryOf(path) + "/" + TempPrefix(path) + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// A new temporary beside path: unnamed (named later by NameTemporary) where
// the file system allows, else under a fresh name. -1 with errno set.
int CreateTemporary(const std::string& path, std::string& temp, bool& unnamed) {
#ifdef O_TMPFILE
  // The name is given through /proc (linkat with AT_EMPTY_PATH needs a
  // privilege); without /proc the file could never be named.
  if (::access("/proc/self/fd", X_OK) == 0) {
    const int fd = ::open(DirectoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      unnamed = true;
      return fd;
    }
    // Not every file system supports it; a missing or closed folder is final.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS || errno == ENOSPC ||
        errno == EDQUOT) {
      return -1;
    }
  }
#endif
  unnamed = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = TempName(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives an unnamed temporary the name the rename moves. 0 or an errno.
int NameTemporary(int fd, const std::string& path, std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = TempName(path);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Allocates the blocks a file of `size` bytes needs. A file system that
// cannot reserve them leaves the write as it was before; any other failure
// puts the length back and is returned. 0 or an errno.
int ReserveLength(int fd, const struct stat& st, std::size_t size) {
  if (static_cast<off_t>(size) <= st.st_size) return 0;
  const int err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (err == 0 || err == EOPNOTSUPP || err == EINVAL) return 0;
  if (::ftruncate(fd, st.st_size) != 0) return errno;
  return err;
}

}  // namespace

struct ReplacingFile::Temporary {
  std::string path;  // the target, links followed
  std::string name;  // the temporary's, once it has one
  int fd = -1;
  bool unnamed = false;
  int error = 0;  // the first failure

  // Whatever did not become the target goes.
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
  }
};

ReplacingFile::ReplacingFile() = default;
ReplacingFile::~ReplacingFile() = default;

WriteResult ReplacingFile::Open(const std::string& requestedPath, ReadOnlyTarget readOnly) {
  const Target target = ResolveTarget(requestedPath);
  if (target.error != 0) return Refused(target.error);
  struct stat existing {};
  bool exists = false;
  if (WriteResult check = CheckTarget(target.path, existing, exists, readOnly); !check.ok) return check;

  RemoveStaleTemporaries(target.path);
  auto temp = std::make_unique<Temporary>();
  temp->path = target.path;
  temp->fd = CreateTemporary(temp->path, temp->name, temp->unnamed);
  if (temp->fd < 0) {
    const int err = errno;
    temp->name.clear();  // never made
    return Refused(err);
  }
  const int created = temp->fd;
  temp_ = std::move(temp);
  WriteResult result;
  result.created = true;
  const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();
  if (::fchmod(created, mode) != 0) {
    result.error = std::strerror(errno);
    temp_.reset();
    return result;
  }
  result.ok = true;
  return result;
}

bool ReplacingFile::Append(const void* data, std::size_t size) {
  if (!temp_ || temp_->error != 0) return false;
  temp_->error = WriteAll(temp_->fd, static_cast<const char*>(data), size);
  return temp_->error == 0;
}

WriteResult ReplacingFile::Commit() {
  WriteResult result;
  if (!temp_) {
    result.error = std::strerror(EBADF);
    return result;
  }
  result.created = true;
  Temporary& temp = *temp_;
  int err = temp.error;
  if (err == 0 && ::fsync(temp.fd) != 0) err = errno;
  if (err == 0 && temp.unnamed) err = NameTemporary(temp.fd, temp.path, temp.name);
  if (::close(temp.fd) != 0 && err == 0) err = errno;
  temp.fd = -1;
  if (err == 0 && std::rename(temp.name.c_str(), temp.path.c_str()) != 0) err = errno;
  if (err == 0) temp.name.clear();  // it is the target now
  temp_.reset();
  if (err != 0) {
    result.error = std::strerror(err);
    return result;
  }
  result.ok = true;
  return result;
}

WriteResult CheckReplaceable(const std::string& requestedPath) {
  const Target target = ResolveTarget(requestedPath);
  if (target.error != 0) return Refused(target.error);
  struct stat existing {};
  bool exists = false;
  if (WriteResult check = CheckTarget(target.path, existing, exists); !check.ok) return check;
  const std::string directory = DirectoryOf(target.path);
  struct stat dir {};
  if (::stat(directory.c_str(), &dir) != 0) return Refused(errno);
  if (!S_ISDIR(dir.st_mode)) return Refused(ENOTDIR);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return Refused(errno);
  return Accepted();
}

WriteResult WriteFileInPlace(const std::string& path, const void* data, std::size_t size) {
  struct stat existing {};
  bool exists = false;
  if (WriteResult check = CheckTarget(path, existing, exists); !check.ok) return check;
  // O_NONBLOCK: a FIFO put there since the check must not hang the write.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return Refused(errno);
  WriteResult result;
  result.created = true;
  struct stat st {};
  int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return RefusedNotRegular();
  }
  // The room for the new length is reserved before the first byte is
  // overwritten, so that a full disk (or a quota, or a file-size limit) is
  // met while the file is still its old self. Written first and cut after.
  if (err == 0) err = ReserveLength(fd, st, size);
  if (err == 0) err = WriteAll(fd, static_cast<const char*>(data), size);
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    result.error = std::strerror(err);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace t16
