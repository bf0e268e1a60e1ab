// The ladder's operations on the real DirectX runtime, loaded by name.
#include <windows.h>
// windows.h first: ddraw.h relies on its types.
#include <ddraw.h>

#include "probes/directx_probe.h"

namespace {

// The identifiers, spelled out here so the program needs no DirectX import library.
const GUID kIidDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID kIidSurface3 = {0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
const GUID kIidSurface4 = {0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const GUID kClsidDirectMusic = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
const GUID kIidDirectMusic = {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
const GUID kIidDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// CreatePrimarySurfaceOp passes this size in dwSize, by which DirectDraw tells the layouts apart.
// The structure holds a pointer, so a 64-bit build would change its size and stops here.
static_assert(sizeof(DDSURFACEDESC) == 108, "the primary-surface description is the DirectX 1 layout");

using DirectDrawCreateFn = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
using DirectDrawCreateExFn = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);

void* LoadLibraryOp(const char* name) { return LoadLibraryA(name); }
void FreeLibraryOp(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void* FindFunctionOp(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// `create` must be the address FindFunctionOp gave for DirectDrawCreate, with its library still
// loaded. On success the caller owns one reference; on failure *directDraw is left untouched.
bool CreateDirectDrawOp(void* create, void** directDraw) {
  IDirectDraw* object = nullptr;
  HRESULT result = reinterpret_cast<DirectDrawCreateFn>(create)(nullptr, &object, nullptr);
  if (FAILED(result) || !object) return false;
  *directDraw = object;
  return true;
}

bool QueryInterfaceOp(void* object, DirectXInterface which, void** result) {
  // The last branch takes every value not named before it, so a new DirectXInterface enumerator
  // needs its own case here.
  const GUID& iid = which == DirectXInterface::kDirectDraw2 ? kIidDirectDraw2
                    : which == DirectXInterface::kSurface3  ? kIidSurface3
                                                            : kIidSurface4;
  void* found = nullptr;
  // A successful query adds a reference of its own, to be released apart from the one on `object`.
  if (FAILED(static_cast<IUnknown*>(object)->QueryInterface(iid, &found)) || !found) return false;
  *result = found;
  return true;
}

void ReleaseOp(void* object) { static_cast<IUnknown*>(object)->Release(); }

bool SetNormalCooperativeLevelOp(void* directDraw) {
  // DDSCL_NORMAL needs no window. DirectDraw refuses to create a surface until a cooperative level
  // is set, so the ladder calls this before CreatePrimarySurfaceOp.
  return SUCCEEDED(static_cast<IDirectDraw*>(directDraw)->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
}

bool CreatePrimarySurfaceOp(void* directDraw, void** surface) {
  DDSURFACEDESC description = {};
  description.dwSize = sizeof description;
  // Only the capabilities are marked as filled in: a primary surface takes its size and format
  // from the current display mode.
  description.dwFlags = DDSD_CAPS;
  description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* created = nullptr;
  if (FAILED(static_cast<IDirectDraw*>(directDraw)->CreateSurface(&description, &created, nullptr)) || !created)
    return false;
  *surface = created;
  return true;
}

// S_FALSE, for a thread that already has COM initialised, counts as success and must be balanced
// as well. A thread set to another threading model gives a failure, which must not be balanced.
bool InitializeComOp() { return SUCCEEDED(CoInitialize(nullptr)); }
void UninitializeComOp() { CoUninitialize(); }

bool CreateDirectMusicOp(void** music) {
  void* created = nullptr;
  if (FAILED(CoCreateInstance(kClsidDirectMusic, nullptr, CLSCTX_INPROC_SERVER, kIidDirectMusic, &created)) || !created)
    return false;
  *music = created;
  return true;
}

bool CreateDirectDraw7Op(void* createEx, void** directDraw7) {
  void* created = nullptr;
  // DirectDrawCreateEx hands out the requested interface directly, so no query follows as it does
  // for IDirectDraw2.
  HRESULT result = reinterpret_cast<DirectDrawCreateExFn>(createEx)(nullptr, &created, kIidDirectDraw7, nullptr);
  if (FAILED(result) || !created) return false;
  *directDraw7 = created;
  return true;
}

// Filled by position, so the order must follow the fields of DirectXProbeOps. The compiler would
// accept a swap of entries with the same signature, such as FreeLibraryOp and ReleaseOp.
const DirectXProbeOps kSystemOps = {
    LoadLibraryOp,
    FreeLibraryOp,
    FindFunctionOp,
    CreateDirectDrawOp,
    QueryInterfaceOp,
    ReleaseOp,
    SetNormalCooperativeLevelOp,
    CreatePrimarySurfaceOp,
    InitializeComOp,
    UninitializeComOp,
    CreateDirectMusicOp,
    CreateDirectDraw7Op,
};

DirectXProbeOps WithoutDisplay() {
  // Copying the table keeps both probes alike in every other operation; the null entry makes
  // ProbeDirectDrawObject report a pass once the cooperative level is set.
  DirectXProbeOps ops = kSystemOps;
  ops.createPrimarySurface = nullptr;
  return ops;
}

const DirectXProbeOps kNoDisplayOps = WithoutDisplay();

}  // namespace

uint32_t ProbeDirectXVersion() { return RunDirectXLadder(kSystemOps); }
uint32_t ProbeDirectXVersionWithoutDisplay() { return RunDirectXLadder(kNoDisplayOps); }
