// A folder name outside ASCII, recorded through the ANSI API as the window
// program records it, reads back the same through the wide API and shows
// the same in Wine's (or Windows') own reg.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/detect.h"
#include "engine/game_folder.h"
#include "platform/platform.h"
#include "windows_test_support.h"

namespace {

// The -1 converts up to and including the closing zero. One byte of the zeroed buffer is held
// back, so the result stays terminated.
std::string ToCodePage(const std::wstring& wide, UINT codePage) {
  char text[512] = {};
  WideCharToMultiByte(codePage, 0, wide.c_str(), -1, text, sizeof text - 1, nullptr, nullptr);
  return text;
}

std::wstring FromCodePage(const std::string& text, UINT codePage) {
  wchar_t wide[1024] = {};
  MultiByteToWideChar(codePage, 0, text.c_str(), -1, wide, 1023);
  return wide;
}

// What reg.exe prints for the value.
std::string RegQueryOutput() {
  return testing_support::RunCapturingOutput(std::string("reg.exe query \"HKLM\\") + kGameRegistryKey + "\" /v " +
                                             kFolderValue)
      .output;
}

TEST(RegistryText, ANonAsciiFolderReadsBackAndShowsTheSameInRegExe) {
  // Letters that the ANSI code page and reg.exe's OEM code page both have.
  const std::wstring wide = L"C:\\Spiele\\Tarnhold II \u00DCbersetzt \u00F1";
  const std::string ansi = ToCodePage(wide, CP_ACP);
  ASSERT_EQ(FromCodePage(ansi, CP_ACP), wide) << "the ANSI code page lacks the test's letters";
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, ansi.c_str(),
                                            static_cast<uint32_t>(ansi.size() + 1)));

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Veldrane\\Tarnhold II", 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t stored[300] = {};
  DWORD size = sizeof stored - sizeof(wchar_t);
  EXPECT_EQ(RegQueryValueExW(key, L"Install121Dir", nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(std::wstring(stored), wide);

  const std::wstring shown = FromCodePage(RegQueryOutput(), GetOEMCP());
  EXPECT_NE(shown.find(L"REG_SZ    " + wide + L"\r\n"), std::wstring::npos) << ToCodePage(shown, CP_UTF8);

  char folder[platform::kPathSize] = {};
  EXPECT_TRUE(ReadRegisteredFolder(folder));
  EXPECT_EQ(std::string(folder), ansi + "\\");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameRegistryKey);
}

}  // namespace
