// Telling whether another program has a file in use, and holding one so.
// On POSIX systems a program that uses a file holds an exclusive flock on
// it; on Windows it holds the file open without sharing it.
#pragma once

#include <cstdint>
#include <string>

namespace t16 {

class ExclusiveFileHold {
 public:
  // Tries once, at once; the hold lasts as long as the object.
  explicit ExclusiveFileHold(const std::string& utf8Path);
  ~ExclusiveFileHold();
  ExclusiveFileHold(const ExclusiveFileHold&) = delete;
  ExclusiveFileHold& operator=(const ExclusiveFileHold&) = delete;

  // False when the file is missing, cannot be opened for reading and writing,
  // or another holder has it.
  bool held() const { return held_; }

 private:
  std::intptr_t handle_ = -1;
  bool held_ = false;
};

}  // namespace t16
