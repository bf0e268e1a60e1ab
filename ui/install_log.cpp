/*
 * Keeps one log file open and flushes after each entry, so the text is handed to the system even
 * if the program ends abruptly; without an open file the writers do nothing.
 */
#include "ui/install_log.h"

#include <cstdio>
#include <string>

namespace {

std::FILE* gLog = nullptr;
std::string gLastText;

}  // namespace

bool OpenInstallLog(const char* path) {
  CloseInstallLog();
  gLog = std::fopen(path, "w");
  gLastText.clear();
  return gLog != nullptr;
}

void LogText(const char* text) {
  if (!gLog || gLastText == text) return;
  gLastText = text;
  std::fprintf(gLog, "%s\n\n", text);
  std::fflush(gLog);
}

void LogLine(const char* label, const char* text) {
  if (!gLog) return;
  // Forgetting the last text lets it appear again after a labelled line.
  gLastText.clear();
  std::fprintf(gLog, "%s: %s\n", label, text);
  std::fflush(gLog);
}

void CloseInstallLog() {
  if (gLog) std::fclose(gLog);
  gLog = nullptr;
}
