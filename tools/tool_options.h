// What every tool answers the same way: --help and --version on standard
// output with exit code 0, a refused option or a wrong count of operands
// with the reason and the usage on standard error and exit code 2. Each
// tool's main ends with FinishStandardOutput (platform/std_streams.h), so
// output that could not be written makes it 1.
#pragma once

#include <cstdio>

struct ToolText {
  const char* name;      // "make-demo-game"
  const char* synopsis;  // the "usage:" lines
  const char* help;      // what --help adds after them
};

// For a code from getopt_long that the tool does not handle itself: 'h' and
// 'V' print the help or the version, anything else is a refused option.
// Returns the exit code to end with.
int FinishWithCommonOption(const ToolText& tool, int code, char* const* argv, std::FILE* out, std::FILE* err);

// The reason (when given) and the synopsis on `err`; returns the usage code.
int UsageError(const ToolText& tool, const char* why, std::FILE* err);
