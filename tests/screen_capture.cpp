/*
 * Copies the screen into a plain pixel array through GDI, tests an area of such a picture for a
 * single colour, and writes the picture as a PNG file assembled here with zlib. The functions
 * share nothing but the ScreenPicture: CaptureScreen fills it and the other two only read it. The
 * helpers in the unnamed namespace append PNG's numbers and chunks to a byte buffer that is
 * written out in one go.
 */
#include "screen_capture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace testing_support {

bool CaptureScreen(ScreenPicture* picture) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr;
  if (ok) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
    // GDI may batch its calls; the flush makes sure the copy has reached the bitmap's memory
    // before it is read directly.
    GdiFlush();
    if (ok) {
      const uint32_t* from = static_cast<const uint32_t*>(bits);
      picture->width = width;
      picture->height = height;
      // The memory behind bits belongs to the bitmap, so the pixels are copied out before
      // DeleteObject.
      picture->pixels.assign(from, from + static_cast<size_t>(width) * height);
      // The top byte of a 32-bit BI_RGB pixel has no defined content; clearing it lets equal
      // colours compare equal.
      for (uint32_t& p : picture->pixels) p &= 0x00FFFFFF;
    }
    // A bitmap must not be deleted while it is selected into a device context.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool IsOneColour(const ScreenPicture& picture, const RECT& area) {
  const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
  const int right = std::min<int>(area.right, picture.width), bottom = std::min<int>(area.bottom, picture.height);
  // An area with nothing inside the picture counts as one colour. Returning here also keeps the
  // next line from indexing outside the pixels.
  if (left >= right || top >= bottom) return true;
  const uint32_t first = picture.pixels[static_cast<size_t>(top) * picture.width + left];
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (picture.pixels[static_cast<size_t>(y) * picture.width + x] != first) return false;
  return true;
}

namespace {

// PNG stores numbers with the high byte first: 256 becomes 0, 0, 1, 0.
void Put32(std::vector<unsigned char>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<unsigned char>(v >> shift));
}

void Chunk(std::vector<unsigned char>* out, const char type[5], const std::vector<unsigned char>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length, because the checksum covers the type and the data but not the length.
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out->data() + start, static_cast<uInt>(out->size() - start))));
}

}  // namespace

bool SavePng(const ScreenPicture& picture, const std::string& path) {
  // Each row: filter type 0, then red, green, blue.
  std::vector<unsigned char> raw;
  raw.reserve(static_cast<size_t>(picture.height) * (1 + 3 * picture.width));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
      raw.push_back(static_cast<unsigned char>(p >> 16));
      raw.push_back(static_cast<unsigned char>(p >> 8));
      raw.push_back(static_cast<unsigned char>(p));
    }
  }
  // The bound covers the worst case, so one call suffices; compress2 then lowers packedSize to the
  // bytes really used.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  packed.resize(packedSize);

  std::vector<unsigned char> header;
  Put32(&header, static_cast<uint32_t>(picture.width));
  Put32(&header, static_cast<uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(&png, "IHDR", header);
  Chunk(&png, "IDAT", packed);
  Chunk(&png, "IEND", {});

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // The file is closed even after a short write. Buffered bytes may reach the disk only now, so a
  // failing close counts as a failed save.
  return std::fclose(file) == 0 && written;
}

}  // namespace testing_support
