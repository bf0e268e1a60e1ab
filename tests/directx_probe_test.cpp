#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "probes/directx_probe.h"
#include "probes/directx_probe_ahead.h"

namespace {

// Which stand-in call fails, named after the rung it belongs to.
enum class Rung {
  // No fake compares against this value, so every call succeeds.
  kNone,
  kLoadDirectDraw,
  kFindDirectDrawCreate,
  kCreateDirectDraw,
  kQueryDirectDraw2,
  kLoadDirectInput,
  kFindDirectInputCreate,
  kCooperativeLevel,
  kPrimarySurface,
  kQuerySurface3,
  kQuerySurface4,
  kDirectMusic,
  kFindDirectDrawCreateEx,
  kCreateDirectDraw7,
  kLoadDirect3D8,
  kComInitialize,  // not a rung: CoInitialize itself refuses
};

// The counters are balances, not totals. A missing release leaves them above zero and one too many
// takes them below, so a single comparison with 0 catches both.
struct Fake {
  Rung failing = Rung::kNone;
  int librariesLoaded = 0;
  int objectsAlive = 0;
  int comDepth = 0;
  std::string debug;
} gFake;

int gToken;  // the address stands for every library and object
// With one pointer for everything, the fakes can count releases but cannot tell which object was
// released.
void* Token() { return &gToken; }

void* LoadLibraryFake(const char* name) {
  if ((gFake.failing == Rung::kLoadDirectDraw && !std::strcmp(name, "DDRAW.DLL")) ||
      (gFake.failing == Rung::kLoadDirectInput && !std::strcmp(name, "DINPUT.DLL")) ||
      (gFake.failing == Rung::kLoadDirect3D8 && !std::strcmp(name, "D3D8.DLL")))
    return nullptr;
  // Counted only on success, so freeing a library whose load failed would show as -1.
  ++gFake.librariesLoaded;
  return Token();
}
void FreeLibraryFake(void*) { --gFake.librariesLoaded; }

void* FindFunctionFake(void*, const char* name) {
  if ((gFake.failing == Rung::kFindDirectDrawCreate && !std::strcmp(name, "DirectDrawCreate")) ||
      (gFake.failing == Rung::kFindDirectInputCreate && !std::strcmp(name, "DirectInputCreateA")) ||
      (gFake.failing == Rung::kFindDirectDrawCreateEx && !std::strcmp(name, "DirectDrawCreateEx")))
    return nullptr;
  // This is the address of an int, not of a function: it may be passed on to the table's calls but
  // never called itself.
  return Token();
}

// A refusal leaves both *object and the count untouched, so the caller has nothing to release
// after it.
bool NewObject(Rung rung, void** object) {
  if (gFake.failing == rung) return false;
  ++gFake.objectsAlive;
  *object = Token();
  return true;
}
bool CreateDirectDrawFake(void*, void** object) { return NewObject(Rung::kCreateDirectDraw, object); }
bool QueryInterfaceFake(void*, DirectXInterface which, void** object) {
  // Any interface other than the first two is taken for the surface 4 query; a new
  // DirectXInterface value would need its own branch here.
  Rung rung = which == DirectXInterface::kDirectDraw2 ? Rung::kQueryDirectDraw2
              : which == DirectXInterface::kSurface3  ? Rung::kQuerySurface3
                                                      : Rung::kQuerySurface4;
  return NewObject(rung, object);
}
void ReleaseFake(void*) { --gFake.objectsAlive; }
// Creates no object, so there is no balance to keep.
bool CooperativeLevelFake(void*) { return gFake.failing != Rung::kCooperativeLevel; }
bool PrimarySurfaceFake(void*, void** object) { return NewObject(Rung::kPrimarySurface, object); }
bool InitializeComFake() {
  if (gFake.failing == Rung::kComInitialize) return false;
  ++gFake.comDepth;
  return true;
}
void UninitializeComFake() { --gFake.comDepth; }
bool DirectMusicFake(void** object) { return NewObject(Rung::kDirectMusic, object); }
bool DirectDraw7Fake(void*, void** object) { return NewObject(Rung::kCreateDirectDraw7, object); }

// The entries are matched by position and must follow the member order of DirectXProbeOps. Several
// fakes have the same signature, for instance FreeLibraryFake and ReleaseFake, so a swap would
// still compile.
const DirectXProbeOps kFakeOps = {
    LoadLibraryFake,    FreeLibraryFake,     FindFunctionFake,     CreateDirectDrawFake,
    QueryInterfaceFake, ReleaseFake,         CooperativeLevelFake, PrimarySurfaceFake,
    InitializeComFake,  UninitializeComFake, DirectMusicFake,      DirectDraw7Fake,
};

// Appends, so an unexpected second line also breaks the comparison with the expected output.
void CaptureDebug(const char* text) { gFake.debug += text; }

struct LadderCase {
  Rung failing;
  uint32_t code;
  const char* debugLine;  // the whole debugger output, empty for none
};

class DirectXLadder : public ::testing::TestWithParam<LadderCase> {
 protected:
  void SetUp() override {
    // Keeps counts and debug text of an earlier case, even a failed one, out of this one.
    gFake = Fake{};
    platform::SetDebugCapture(CaptureDebug);
  }
  void TearDown() override { platform::SetDebugCapture(nullptr); }
};

TEST_P(DirectXLadder, FailingRungGivesItsCodeAndCleansUp) {
  const LadderCase& c = GetParam();
  // Has to come after SetUp, which puts the rung back to kNone.
  gFake.failing = c.failing;
  EXPECT_EQ(RunDirectXLadder(kFakeOps), c.code);
  EXPECT_EQ(gFake.debug, c.debugLine);
  EXPECT_EQ(gFake.librariesLoaded, 0) << "a library stayed loaded";
  EXPECT_EQ(gFake.objectsAlive, 0) << "an interface was not released";
  EXPECT_EQ(gFake.comDepth, 0) << "COM stayed initialised";
}

INSTANTIATE_TEST_SUITE_P(
    EveryRung, DirectXLadder,
    ::testing::Values(LadderCase{Rung::kNone, 0x800, ""}, LadderCase{Rung::kLoadDirectDraw, 0, ""},
                      LadderCase{Rung::kFindDirectDrawCreate, 0, "Couldn't LoadLibrary DDraw\r\n"},
                      LadderCase{Rung::kCreateDirectDraw, 0, "Couldn't create DDraw\r\n"},
                      LadderCase{Rung::kQueryDirectDraw2, 0x100, "Couldn't QI DDraw2\r\n"},
                      LadderCase{Rung::kLoadDirectInput, 0x200, "Couldn't LoadLibrary DInput\r\n"},
                      LadderCase{Rung::kFindDirectInputCreate, 0x200, "Couldn't GetProcAddress DInputCreate\r\n"},
                      // These two fall to 0 although the rungs below them passed.
                      LadderCase{Rung::kCooperativeLevel, 0, "Couldn't Set coop level\r\n"},
                      LadderCase{Rung::kPrimarySurface, 0, "Couldn't CreateSurface\r\n"},
                      LadderCase{Rung::kQuerySurface3, 0x300, ""}, LadderCase{Rung::kQuerySurface4, 0x500, ""},
                      LadderCase{Rung::kDirectMusic, 0x600, "Couldn't create CLSID_DirectMusic\r\n"},
                      LadderCase{Rung::kFindDirectDrawCreateEx, 0x601, ""},
                      LadderCase{Rung::kCreateDirectDraw7, 0x601, ""}, LadderCase{Rung::kLoadDirect3D8, 0x700, ""},
                      // A thread whose COM mode cannot change: nothing to uninitialise.
                      LadderCase{Rung::kComInitialize, 0x800, ""}));

// Without a screen no primary surface can be made: its rungs are left out,
// and the rungs above them still decide.
TEST(DirectXLadderWithoutAScreen, TheRungsAboveTheSurfaceDecide) {
  DirectXProbeOps ops = kFakeOps;
  ops.createPrimarySurface = nullptr;
  const LadderCase cases[] = {
      {Rung::kNone, 0x800, ""},
      {Rung::kQuerySurface3, 0x800, ""},
      {Rung::kQueryDirectDraw2, 0x100, "Couldn't QI DDraw2\r\n"},
      {Rung::kCooperativeLevel, 0, "Couldn't Set coop level\r\n"},
      {Rung::kDirectMusic, 0x600, "Couldn't create CLSID_DirectMusic\r\n"},
      {Rung::kCreateDirectDraw7, 0x601, ""},
      {Rung::kLoadDirect3D8, 0x700, ""},
  };
  platform::SetDebugCapture(CaptureDebug);
  for (const LadderCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    gFake = Fake{};
    gFake.failing = c.failing;
    EXPECT_EQ(RunDirectXLadder(ops), c.code);
    EXPECT_EQ(gFake.debug, c.debugLine);
    EXPECT_EQ(gFake.librariesLoaded, 0);
    EXPECT_EQ(gFake.objectsAlive, 0);
  }
  platform::SetDebugCapture(nullptr);
}

// The ladder run ahead answers as in line, with the same debug output, and
// leaves the same nothing behind.
uint32_t FakeLadder() { return RunDirectXLadder(kFakeOps); }

TEST(DirectXProbeAhead, AnswersAsTheLadderInLine) {
  platform::SetDebugCapture(CaptureDebug);
  for (const Rung failing : {Rung::kNone, Rung::kDirectMusic, Rung::kQueryDirectDraw2}) {
    SCOPED_TRACE(static_cast<int>(failing));
    gFake = Fake{};
    gFake.failing = failing;
    const uint32_t inLine = RunDirectXLadder(kFakeOps);
    const std::string inLineDebug = gFake.debug;
    gFake = Fake{};
    gFake.failing = failing;
    DirectXProbeAhead ahead(FakeLadder);
    EXPECT_EQ(ahead.Result(), inLine);
    EXPECT_EQ(gFake.debug, inLineDebug);
    EXPECT_EQ(gFake.librariesLoaded, 0);
    EXPECT_EQ(gFake.objectsAlive, 0);
    EXPECT_EQ(gFake.comDepth, 0);
  }
  platform::SetDebugCapture(nullptr);
}

// A probe held until the test lets it go, noting where and how often it ran.
struct HeldProbe {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int runs = 0;
  bool returned = false;
  std::thread::id thread;
} gHeld;

uint32_t HeldProbeRun() {
  std::unique_lock<std::mutex> hold(gHeld.mutex);
  ++gHeld.runs;
  gHeld.thread = std::this_thread::get_id();
  gHeld.changed.notify_all();
  gHeld.changed.wait(hold, [] { return gHeld.released; });
  gHeld.returned = true;
  gHeld.changed.notify_all();
  return 0x700;
}

void ResetHeldProbe() {
  const std::lock_guard<std::mutex> hold(gHeld.mutex);
  gHeld.released = false;
  gHeld.runs = 0;
  gHeld.returned = false;
  gHeld.thread = std::thread::id();
}

// True once the probe has begun, without anyone asking for its answer. The
// limit only keeps a broken start from hanging the test.
bool HeldProbeBegins() {
  std::unique_lock<std::mutex> hold(gHeld.mutex);
  return gHeld.changed.wait_for(hold, std::chrono::seconds(30), [] { return gHeld.runs > 0; });
}

void ReleaseHeldProbe() {
  const std::lock_guard<std::mutex> hold(gHeld.mutex);
  gHeld.released = true;
  gHeld.changed.notify_all();
}

TEST(DirectXProbeAhead, ProbesOnItsOwnThreadFromTheStartAndOnce) {
  ResetHeldProbe();
  DirectXProbeAhead ahead(HeldProbeRun);
  ASSERT_TRUE(HeldProbeBegins()) << "the probe waits to be asked";
  EXPECT_FALSE(ahead.Finished(std::chrono::milliseconds(0))) << "answered while held";
  ReleaseHeldProbe();
  EXPECT_EQ(ahead.Result(), 0x700u);
  EXPECT_TRUE(ahead.Finished(std::chrono::milliseconds(0)));
  EXPECT_EQ(ahead.Result(), 0x700u);
  const std::lock_guard<std::mutex> hold(gHeld.mutex);
  EXPECT_EQ(gHeld.runs, 1);
  EXPECT_NE(gHeld.thread, std::this_thread::get_id());
}

// A run that ends without asking (no game, no window) does not wait for a
// probe still running, and the probe finishes into state of its own.
TEST(DirectXProbeAhead, LetGoUnaskedItDoesNotWaitForTheProbe) {
  ResetHeldProbe();
  { DirectXProbeAhead ahead(HeldProbeRun); }
  ASSERT_TRUE(HeldProbeBegins());
  ReleaseHeldProbe();
  std::unique_lock<std::mutex> hold(gHeld.mutex);
  EXPECT_TRUE(gHeld.changed.wait_for(hold, std::chrono::seconds(30), [] { return gHeld.returned; }));
}

#ifdef _WIN32
// True when the system unloads the library again after a plain load and free
// (Wine keeps DDRAW.DLL resident once loaded, so there the check says nothing).
bool SystemUnloads(const char* name) {
  if (GetModuleHandleA(name)) return false;
  HMODULE library = LoadLibraryA(name);
  if (!library) return false;
  FreeLibrary(library);
  return GetModuleHandleA(name) == nullptr;
}

TEST(DirectXProbe, RealProbeGivesALadderCodeAndLeavesNothingBehind) {
  const char* const kLibraries[] = {"D3D8.DLL", "DINPUT.DLL", "DDRAW.DLL"};
  bool unloads[3];
  for (int i = 0; i < 3; ++i) unloads[i] = SystemUnloads(kLibraries[i]);

  uint32_t code = ProbeDirectXVersion();
  std::cout << "DirectX probe on this system: 0x" << std::hex << code << std::dec << "\n";
  RecordProperty("directx_code", static_cast<int>(code));
  const uint32_t kLadderCodes[] = {0, 0x100, 0x200, 0x300, 0x500, 0x600, 0x601, 0x700, 0x800};
  EXPECT_NE(std::find(std::begin(kLadderCodes), std::end(kLadderCodes), code), std::end(kLadderCodes));

  for (int i = 0; i < 3; ++i) {
    if (unloads[i]) {
      EXPECT_EQ(GetModuleHandleA(kLibraries[i]), nullptr) << kLibraries[i] << " stayed loaded";
    } else {
      std::cout << kLibraries[i] << " stays resident on this system after its last FreeLibrary\n";
    }
  }
  // S_OK, not S_FALSE: the probe left no COM initialisation on this thread.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

// On a thread of its own (COM initialised there) the probe finds what it
// finds in line, and this thread's COM stays as it was.
TEST(DirectXProbe, RealProbeAheadAnswersAsInLine) {
  const uint32_t inLine = ProbeDirectXVersion();
  DirectXProbeAhead ahead(ProbeDirectXVersion);
  EXPECT_EQ(ahead.Result(), inLine);
  DirectXProbeAhead withoutDisplay(ProbeDirectXVersionWithoutDisplay);
  EXPECT_EQ(withoutDisplay.Result(), ProbeDirectXVersionWithoutDisplay());
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}
#endif

}  // namespace
