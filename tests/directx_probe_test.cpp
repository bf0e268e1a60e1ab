#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/platform.h"
#include "probes/directx_probe.h"

namespace {

// Which stand-in call fails, named after the rung it belongs to.
enum class Rung {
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

struct Fake {
  Rung failing = Rung::kNone;
  int librariesLoaded = 0;
  int objectsAlive = 0;
  int comDepth = 0;
  std::string debug;
} gFake;

int gToken;  // the address stands for every library and object
void* Token() { return &gToken; }

void* LoadLibraryFake(const char* name) {
  if ((gFake.failing == Rung::kLoadDirectDraw && !std::strcmp(name, "DDRAW.DLL")) ||
      (gFake.failing == Rung::kLoadDirectInput && !std::strcmp(name, "DINPUT.DLL")) ||
      (gFake.failing == Rung::kLoadDirect3D8 && !std::strcmp(name, "D3D8.DLL")))
    return nullptr;
  ++gFake.librariesLoaded;
  return Token();
}
void FreeLibraryFake(void*) { --gFake.librariesLoaded; }

void* FindFunctionFake(void*, const char* name) {
  if ((gFake.failing == Rung::kFindDirectDrawCreate && !std::strcmp(name, "DirectDrawCreate")) ||
      (gFake.failing == Rung::kFindDirectInputCreate && !std::strcmp(name, "DirectInputCreateA")) ||
      (gFake.failing == Rung::kFindDirectDrawCreateEx && !std::strcmp(name, "DirectDrawCreateEx")))
    return nullptr;
  return Token();
}

bool NewObject(Rung rung, void** object) {
  if (gFake.failing == rung) return false;
  ++gFake.objectsAlive;
  *object = Token();
  return true;
}
bool CreateDirectDrawFake(void*, void** object) { return NewObject(Rung::kCreateDirectDraw, object); }
bool QueryInterfaceFake(void*, DirectXInterface which, void** object) {
  Rung rung = which == DirectXInterface::kDirectDraw2 ? Rung::kQueryDirectDraw2
              : which == DirectXInterface::kSurface3  ? Rung::kQuerySurface3
                                                      : Rung::kQuerySurface4;
  return NewObject(rung, object);
}
void ReleaseFake(void*) { --gFake.objectsAlive; }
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

const DirectXProbeOps kFakeOps = {
    LoadLibraryFake,    FreeLibraryFake,     FindFunctionFake,     CreateDirectDrawFake,
    QueryInterfaceFake, ReleaseFake,         CooperativeLevelFake, PrimarySurfaceFake,
    InitializeComFake,  UninitializeComFake, DirectMusicFake,      DirectDraw7Fake,
};

void CaptureDebug(const char* text) { gFake.debug += text; }

struct LadderCase {
  Rung failing;
  uint32_t code;
  const char* debugLine;  // the whole debugger output, empty for none
};

class DirectXLadder : public ::testing::TestWithParam<LadderCase> {
 protected:
  void SetUp() override {
    gFake = Fake{};
    platform::SetDebugCapture(CaptureDebug);
  }
  void TearDown() override { platform::SetDebugCapture(nullptr); }
};

TEST_P(DirectXLadder, FailingRungGivesItsCodeAndCleansUp) {
  const LadderCase& c = GetParam();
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
#endif

}  // namespace
