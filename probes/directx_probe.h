// Which DirectX release is installed, found by climbing a fixed ladder of
// capability tests from DirectX 1 to DirectX 8.0.
#pragma once

#include <cstdint>

// Version codes: major version in bits 8 to 15, minor in bits 0 to 7.
constexpr uint32_t kDirectX8 = 0x800;

enum class DirectXInterface { kDirectDraw2, kSurface3, kSurface4 };

// The system calls the ladder makes, so each rung can be stood in for. Objects
// and libraries are opaque handles; every call reports success as true.
struct DirectXProbeOps {
  void* (*loadLibrary)(const char* name);
  void (*freeLibrary)(void* library);
  void* (*findFunction)(void* library, const char* name);
  // DirectDrawCreate through the function found in DDRAW.DLL: the active
  // display driver, no outer object.
  bool (*createDirectDraw)(void* create, void** directDraw);
  bool (*queryInterface)(void* object, DirectXInterface which, void** result);
  void (*release)(void* object);
  bool (*setNormalCooperativeLevel)(void* directDraw);  // no window, DDSCL_NORMAL
  // Null where there is no screen to make a primary surface on: the surface
  // rungs (DirectX 3 and 5) are not climbed, and the rungs above them, which
  // only later releases pass, decide.
  bool (*createPrimarySurface)(void* directDraw, void** surface);
  // CoInitialize; true when it must be balanced by uninitializeCom.
  bool (*initializeCom)();
  void (*uninitializeCom)();
  bool (*createDirectMusic)(void** music);  // CoCreateInstance, in-process server
  // DirectDrawCreateEx through the function found in DDRAW.DLL, asking for
  // IDirectDraw7.
  bool (*createDirectDraw7)(void* createEx, void** directDraw7);
};

// Climbs the ladder with the given operations and returns the code of the
// highest rung reached (0, 0x100, 0x200, 0x300, 0x500, 0x600, 0x601, 0x700 or
// 0x800). Whatever the outcome, every interface obtained is released, every
// library loaded is unloaded and COM is uninitialised again.
uint32_t RunDirectXLadder(const DirectXProbeOps& ops);

// The probe on this system: the real DirectX runtime (Windows builds only).
uint32_t ProbeDirectXVersion();
// The same where there is no screen (a silent run without a display), which
// leaves out the primary surface.
uint32_t ProbeDirectXVersionWithoutDisplay();
