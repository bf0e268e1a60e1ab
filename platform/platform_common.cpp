// The parts of the platform layer that are the same on every system: hooks,
// test seams, the resource table filled by linked-in data, local time.
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace platform {

namespace {
uint32_t (*gTickSource)() = nullptr;
void (*gSleepHandler)(uint32_t) = nullptr;
void (*gDebugCapture)(const char*) = nullptr;
void (*gPumpHook)() = nullptr;

struct ResourceSlot {
  int id;
  const unsigned char* data;
  uint32_t size;
};
// A handful of resources at most: the readme and the payload.
constexpr int kMaxResources = 8;
ResourceSlot gResources[kMaxResources];
int gResourceCount = 0;
}  // namespace

void SetTickSource(uint32_t (*source)()) { gTickSource = source; }
void SetSleepHandler(void (*handler)(uint32_t)) { gSleepHandler = handler; }
void SetDebugCapture(void (*capture)(const char*)) { gDebugCapture = capture; }
void SetPumpHook(void (*hook)()) { gPumpHook = hook; }

uint32_t TickCount() { return gTickSource ? gTickSource() : SystemTickCount(); }

void SleepMs(uint32_t ms) {
  if (gSleepHandler)
    gSleepHandler(ms);
  else
    SystemSleep(ms);
}

void DebugOutput(const char* text) {
  if (gDebugCapture)
    gDebugCapture(text);
  else
    SystemDebugOutput(text);
}

void PumpPendingEvents(void* mainWindow) {
  SystemPumpEvents(mainWindow);
  if (gPumpHook) gPumpHook();
}

std::size_t FormatLocalTime(char* buffer, std::size_t size, const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm* local = std::localtime(&now);
  if (!local || size == 0) return 0;
  return std::strftime(buffer, size, format, local);
}

const char* GetEnv(const char* name) { return std::getenv(name); }

void RegisterResource(int id, const unsigned char* data, uint32_t size) {
  for (int i = 0; i < gResourceCount; ++i) {
    if (gResources[i].id == id) {
      gResources[i].data = data;
      gResources[i].size = size;
      return;
    }
  }
  if (gResourceCount < kMaxResources) gResources[gResourceCount++] = {id, data, size};
}

bool FindResourceData(int id, const unsigned char** data, uint32_t* size) {
  for (int i = 0; i < gResourceCount; ++i) {
    if (gResources[i].id == id) {
      *data = gResources[i].data;
      *size = gResources[i].size;
      return true;
    }
  }
  return SystemFindResource(id, data, size);
}

}  // namespace platform
