#include "probes/directx_probe.h"

#include <string>

#include "platform/platform.h"

namespace {

// Internal marker: every test of a group passed, go on climbing.
constexpr uint32_t kPassed = 0xFFFFFFFFu;

uint32_t Fail(uint32_t code, const char* line) {
  if (line) platform::DebugOutput((std::string(line) + "\r\n").c_str());
  return code;
}

// Rungs 9 and 10: the surface interfaces of DirectX 3 and 5.
uint32_t ProbeSurface(const DirectXProbeOps& ops, void* surface) {
  void* surface3 = nullptr;
  if (!ops.queryInterface(surface, DirectXInterface::kSurface3, &surface3)) return Fail(0x300, nullptr);
  void* surface4 = nullptr;
  bool has4 = ops.queryInterface(surface, DirectXInterface::kSurface4, &surface4);
  if (has4) ops.release(surface4);
  ops.release(surface3);
  return has4 ? kPassed : Fail(0x500, nullptr);
}

// Rungs 4 to 10, on a DirectDraw object that the caller releases.
uint32_t ProbeDirectDrawObject(const DirectXProbeOps& ops, void* directDraw) {
  void* directDraw2 = nullptr;
  if (!ops.queryInterface(directDraw, DirectXInterface::kDirectDraw2, &directDraw2))
    return Fail(0x100, "Couldn't QI DDraw2");
  ops.release(directDraw2);

  void* input = ops.loadLibrary("DINPUT.DLL");
  if (!input) return Fail(0x200, "Couldn't LoadLibrary DInput");
  bool hasInputCreate = ops.findFunction(input, "DirectInputCreateA") != nullptr;
  ops.freeLibrary(input);
  if (!hasInputCreate) return Fail(0x200, "Couldn't GetProcAddress DInputCreate");

  // A DirectDraw that cannot do these is unusable, whatever it answered above.
  if (!ops.setNormalCooperativeLevel(directDraw)) return Fail(0, "Couldn't Set coop level");
  if (!ops.createPrimarySurface) return kPassed;
  void* surface = nullptr;
  if (!ops.createPrimarySurface(directDraw, &surface)) return Fail(0, "Couldn't CreateSurface");
  uint32_t code = ProbeSurface(ops, surface);
  ops.release(surface);
  return code;
}

// Rung 11: DirectMusic through COM.
bool HasDirectMusic(const DirectXProbeOps& ops) {
  // CoUninitialize only balances a CoInitialize that succeeded.
  bool initialized = ops.initializeCom();
  void* music = nullptr;
  bool created = ops.createDirectMusic(&music);
  if (created) ops.release(music);
  if (initialized) ops.uninitializeCom();
  return created;
}

// Rung 12: DirectDrawCreateEx and IDirectDraw7.
bool HasDirectDraw7(const DirectXProbeOps& ops, void* ddrawLibrary) {
  void* createEx = ops.findFunction(ddrawLibrary, "DirectDrawCreateEx");
  if (!createEx) return false;
  void* directDraw7 = nullptr;
  if (!ops.createDirectDraw7(createEx, &directDraw7)) return false;
  ops.release(directDraw7);
  return true;
}

// Rungs 2 to 14 with DDRAW.DLL loaded; the caller unloads it.
uint32_t ClimbWithDirectDraw(const DirectXProbeOps& ops, void* ddrawLibrary) {
  void* create = ops.findFunction(ddrawLibrary, "DirectDrawCreate");
  if (!create) return Fail(0, "Couldn't LoadLibrary DDraw");
  void* directDraw = nullptr;
  if (!ops.createDirectDraw(create, &directDraw)) return Fail(0, "Couldn't create DDraw");
  uint32_t code = ProbeDirectDrawObject(ops, directDraw);
  ops.release(directDraw);
  if (code != kPassed) return code;

  if (!HasDirectMusic(ops)) return Fail(0x600, "Couldn't create CLSID_DirectMusic");
  if (!HasDirectDraw7(ops, ddrawLibrary)) return Fail(0x601, nullptr);

  void* d3d8 = ops.loadLibrary("D3D8.DLL");
  if (!d3d8) return Fail(0x700, nullptr);
  ops.freeLibrary(d3d8);
  return kDirectX8;
}

}  // namespace

uint32_t RunDirectXLadder(const DirectXProbeOps& ops) {
  void* ddrawLibrary = ops.loadLibrary("DDRAW.DLL");
  if (!ddrawLibrary) return 0;
  uint32_t code = ClimbWithDirectDraw(ops, ddrawLibrary);
  ops.freeLibrary(ddrawLibrary);
  return code;
}
