/*
 * Answers help and version on out, and turns other option codes into a message, the synopsis and
 * the usage exit code.
 */
#include "tools/tool_options.h"

#include "platform/exit_codes.h"
#include "platform/option_error.h"

#ifndef TH2_VERSION
#define TH2_VERSION "unknown"
#endif

int FinishWithCommonOption(const ToolText& tool, int code, char* const* argv, std::FILE* out, std::FILE* err) {
  if (code == 'h') {
    std::fputs(tool.synopsis, out);
    std::fputs(tool.help, out);
    return kExitOk;
  }
  if (code == 'V') {
    std::fprintf(out, "%s %s\n", tool.name, TH2_VERSION);
    return kExitOk;
  }
  ReportOptionError(tool.name, code, argv, err);
  // ReportOptionError has dealt with the reason, so null makes UsageError print the synopsis
  // alone.
  return UsageError(tool, nullptr, err);
}

int UsageError(const ToolText& tool, const char* why, std::FILE* err) {
  if (why) std::fprintf(err, "%s: %s\n", tool.name, why);
  std::fputs(tool.synopsis, err);
  return kExitUsage;
}
