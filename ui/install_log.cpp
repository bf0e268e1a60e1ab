/*
 * Keeps one log file open for the whole program; LogText and LogLine both append through Write and
 * do nothing while no log is open.
 */
#include "ui/install_log.h"

#include <cstdio>
#include <string>

#include "archive/stream.h"
#include "platform/platform.h"
#include "platform/system_text.h"

const char kLogProgram[] = "TH2Patch13 " TH2_VERSION;

namespace {

std::FILE* gLog = nullptr;
std::string gLastText;

void Write(const std::string& line) {
  std::fputs(platform::SystemTextToUtf8(line.c_str()).c_str(), gLog);
  // Flushed after each entry, so what was logged so far survives if the program ends abruptly.
  std::fflush(gLog);
}

}  // namespace

bool OpenInstallLog(const char* path) {
  CloseInstallLog();
  std::string folders = path;  // either separator, as Windows takes both
  for (char& c : folders)
    if (c == '/') c = '\\';
  MakeDirs(folders.c_str());
  gLog = std::fopen(path, "w");
  gLastText.clear();
  if (!gLog) return false;
  char now[32] = {};
  platform::FormatLocalTime(now, sizeof now, "%Y-%m-%d %H:%M:%S");
  Write(std::string(kLogProgram) + ", " + now + "\n\n");
  return true;
}

void LogText(const char* text) {
  if (!gLog || gLastText == text) return;
  gLastText = text;
  Write(std::string(text) + "\n\n");
}

void LogLine(const char* label, const char* text) {
  if (!gLog) return;
  // Forgets the last status text, so the same text is written again when it follows a labelled
  // line.
  gLastText.clear();
  Write(std::string(label) + ": " + text + "\n");
}

void CloseInstallLog() {
  if (gLog) std::fclose(gLog);
  gLog = nullptr;
}
