// Whether a file is free for this program to use alone: the check made
// before the most recent file is reopened at start-up.
#pragma once

#include <string>

namespace t16 {

// The path (UTF-8) is a regular file that can be opened for reading and
// writing with nobody else holding it: not read-only, not locked or kept
// open without sharing by another program. Nothing is changed.
bool CanOpenExclusively(const std::string& path);

}  // namespace t16
