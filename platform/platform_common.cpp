// The parts of the platform layer that are the same on every system: hooks,
// test seams, the resource table filled by linked-in data, local time.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace platform {

namespace {
// Sends ticks, sleeps, debug text and free-space queries to a replacement function when one is
// set, and to the system's layer otherwise. The file operations of that layer ask InjectedFault
// whether to fail before they touch the disk. A stop signal only leaves its number in an atomic,
// for other code to poll through StopRequested. The hooks and the resource table are plain globals
// without a lock, so set them before other threads use them.
uint32_t (*gTickSource)() = nullptr;
void (*gSleepHandler)(uint32_t) = nullptr;
void (*gDebugCapture)(const char*) = nullptr;
bool (*gFileFault)(FileOp, const char*) = nullptr;
bool (*gFreeSpaceSource)(const char*, uint64_t*) = nullptr;
DiskWatch gDiskWatch = nullptr;
// Bytes that WriteToFile still lets through; negative means no limit.
int64_t gWriteBudget = -1;
// Read by the decoder's thread as well as the one the signal lands on: an
// atomic that needs no lock is as safe in a handler as sig_atomic_t.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag must be safe in a signal handler");

extern "C" void OnStopSignal(int signal) {
  gStopSignal = signal;
  // Windows resets a handler to the default once it has run.
  std::signal(signal, OnStopSignal);
}

struct ResourceSlot {
  int id;
  const unsigned char* data;
  uint32_t size;
};
// A handful of resources at most: the readme and the payload.
constexpr int kMaxResources = 8;
ResourceSlot gResources[kMaxResources];
// Set before any dynamic initialiser runs, so linked-in data can register itself from one. Slots
// below this count are in use.
int gResourceCount = 0;
}  // namespace

void SetTickSource(uint32_t (*source)()) { gTickSource = source; }
void SetSleepHandler(void (*handler)(uint32_t)) { gSleepHandler = handler; }
void SetDebugCapture(void (*capture)(const char*)) { gDebugCapture = capture; }
void SetFileFault(bool (*fails)(FileOp, const char*)) { gFileFault = fails; }
void SetWriteBudget(int64_t bytes) { gWriteBudget = bytes; }
int64_t WriteBudget() { return gWriteBudget; }
void SetFreeSpaceSource(bool (*source)(const char*, uint64_t*)) { gFreeSpaceSource = source; }

void SetDiskWatch(DiskWatch watch) { gDiskWatch = watch; }
bool DiskWatched() { return gDiskWatch != nullptr; }
void TellDiskWatch(DiskChange change, const char* path, const char* to, int fd) {
  if (gDiskWatch) gDiskWatch(change, path, to, fd);
}

// A hook may choose the error by setting errno, and EIO stands in when it sets none. When nothing
// fails, the caller's errno is put back as it was.
bool InjectedFault(FileOp op, const char* path) {
  if (!gFileFault) return false;
  const int before = errno;
  errno = 0;
  if (!gFileFault(op, path)) {
    errno = before;
    return false;
  }
  if (errno == 0) errno = EIO;
  return true;
}

// Root "C:\Data" with below "a.txt" gives "C:\Data\a.txt"; a root that ends in either slash gets
// no second one.
std::string FileName::Whole() const {
  if (!confined) return below;
  if (below.empty()) return root;
  const char last = root.empty() ? '\0' : root.back();
  return last == '\\' || last == '/' ? root + below : root + "\\" + below;
}

const char* ErrorText(int error) { return error ? std::strerror(error) : "unknown error"; }

// With a budget of 10, a write of 16 bytes puts 10 in the file, leaves the budget at 0 and returns
// 10 with ENOSPC. A write that fits exactly succeeds.
std::size_t WriteToFile(std::FILE* file, const void* bytes, std::size_t count) {
  if (gWriteBudget >= 0 && static_cast<uint64_t>(gWriteBudget) < count) {
    std::size_t part = static_cast<std::size_t>(gWriteBudget);
    std::size_t written = part ? std::fwrite(bytes, 1, part, file) : 0;
    gWriteBudget = 0;
    // Set after fwrite, which may change errno itself.
    errno = ENOSPC;
    return written;
  }
  if (gWriteBudget >= 0) gWriteBudget -= static_cast<int64_t>(count);
  return std::fwrite(bytes, 1, count, file);
}

bool FreeDiskBytes(const char* path, uint64_t* bytes) {
  return gFreeSpaceSource ? gFreeSpaceSource(path, bytes) : SystemFreeDiskBytes(path, bytes);
}

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, OnStopSignal);
#endif
#ifdef SIGBREAK
  std::signal(SIGBREAK, OnStopSignal);  // Ctrl-Break in a Windows console
#endif
#ifdef SIGXFSZ
  // With the signal ignored, a write past the file size limit fails with an error instead of
  // ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool StopRequested() { return gStopSignal != 0; }
int StopSignal() { return gStopSignal; }
void ClearStopRequest() { gStopSignal = 0; }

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

void PumpPendingEvents(void* mainWindow) { SystemPumpEvents(mainWindow); }

// After a return of 0 the buffer may hold no usable text: strftime also gives 0 when the result
// does not fit.
std::size_t FormatLocalTime(char* buffer, std::size_t size, const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm* local = std::localtime(&now);
  if (!local || size == 0) return 0;
  return std::strftime(buffer, size, format, local);
}

// The quota can only lower the count: 8 by affinity with a quota of 2 gives 2. If the first two
// sources say nothing, the quota alone decides, and with no answer at all the result is 1.
unsigned UsableProcessors() {
  unsigned processors = AffinityProcessors();
  if (!processors) processors = std::thread::hardware_concurrency();  // 0 when the system does not say
  const unsigned quota = QuotaProcessors();
  if (quota && (!processors || quota < processors)) processors = quota;
  return processors ? processors : 1;
}

const char* GetEnv(const char* name) { return std::getenv(name); }

// Only the pointer is kept, so the data must outlive its use. A known id is replaced in place; a
// new one is ignored once the table is full.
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
  // Registered data wins over a system resource with the same id.
  return SystemFindResource(id, data, size);
}

}  // namespace platform
