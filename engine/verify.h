// Checking an installed game against the embedded payload: every file the
// payload puts on disk byte for byte, every entry it puts into the pack
// inflated and compared, and the version markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "payload/payload.h"

struct VerifyReport {
  uint32_t files = 0;        // disk files compared
  uint32_t packEntries = 0;  // pack entries compared
  uint32_t markers = 0;      // markers looked at
  // What is missing or differs, one line each: "missing: NAME",
  // "differs: NAME", "pack: missing ENTRY (NAME)", "pack: differs ENTRY (NAME)".
  std::vector<std::string> problems;
  std::string failure;  // why the check could not be made, in words
  // The backup folder holds an install that did not finish: the next
  // install undoes it first.
  bool unfinishedInstall = false;
  // Nothing of the patch is there: no marker, no pack and no install in the
  // backup folder, finished or not. Nothing else is then checked.
  bool notInstalled = false;
};

// Checks `folder` (made absolute first) against `payload`. True when all is
// as the payload says; false with `notInstalled` set for a game that was
// never patched (or whose patch was undone). Reports the fraction done to `progress` when one is
// given.
bool VerifyGame(const char* folder, const Payload& payload, VerifyReport* report, const ProgressCallback& progress);
