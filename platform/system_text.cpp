/*
 * Converts text of the system's code page to UTF-8 by way of UTF-16 on Windows; elsewhere it
 * copies the text.
 */
#include "platform/system_text.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace platform {

#ifdef _WIN32

std::string SystemTextToUtf8(const char* text) {
  // A length of -1 makes both counts include the terminator, so even an empty text counts 1 and
  // zero means failure.
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (wideLength <= 0) return text;
  std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return text;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, &utf8[0], length, nullptr, nullptr);
  utf8.pop_back();  // the terminator the call counts
  return utf8;
}

#else

std::string SystemTextToUtf8(const char* text) { return text; }

#endif

}  // namespace platform
