// Screenshots for the Windows driver tests: the screen read back through
// GDI in the test's own process, so the picture is of the moment the test
// asks for, checked, and saved as PNG.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ScreenPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// Copies the whole screen; false when GDI cannot.
bool CaptureScreen(ScreenPicture* picture);

// True when every pixel of `area` (clipped to the picture) has one colour.
bool IsOneColour(const ScreenPicture& picture, const RECT& area);

// Writes an RGB PNG (zlib from the build).
bool SavePng(const ScreenPicture& picture, const std::string& path);

}  // namespace testing_support
