/*
 * Settles the pack's thread count; InstallThreadCount and RefusedThreadsVariable both rely on
 * ParseThreadCount, so they agree on which TH2_THREADS values are usable.
 */
#include "engine/pack_threads.h"

#include "pack/pack_writer.h"
#include "platform/platform.h"

const char kThreadsVariable[] = "TH2_THREADS";

bool ParseThreadCount(const char* text, unsigned* count) {
  if (!text || !*text) return false;
  unsigned value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, so value never exceeds ten times the limit plus nine, however long
    // the text.
    if (value > kMaxPackThreads) return false;
  }
  // Zero gets this far, as "0" or "000".
  if (value < 1) return false;
  *count = value;
  return true;
}

unsigned InstallThreadCount(unsigned chosen) {
  if (chosen) return chosen;
  unsigned fromEnvironment = 0;
  if (ParseThreadCount(platform::GetEnv(kThreadsVariable), &fromEnvironment)) return fromEnvironment;
  const unsigned processors = platform::UsableProcessors();
  return processors < kMaxPackThreads ? processors : kMaxPackThreads;
}

const char* RefusedThreadsVariable() {
  const char* value = platform::GetEnv(kThreadsVariable);
  unsigned count = 0;
  if (!value || !*value || ParseThreadCount(value, &count)) return nullptr;
  return value;
}
