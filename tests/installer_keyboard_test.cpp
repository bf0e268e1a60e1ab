// The real TH2Patch13.exe used with the keyboard alone: keys go in through
// the system's input queue (SendInput), as a keyboard's would.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver_support.h"

namespace driver {
namespace {

void Press(WORD key, WORD modifier = 0) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD code, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (modifier) add(modifier, false);
  add(key, false);
  add(key, true);
  if (modifier) add(modifier, true);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

class Keyboard : public Driver {
 protected:
  // Presses `key` and answers the No Warranty box with Enter if the key
  // brought it up; then waits until control `id` has the focus.
  bool PressAndExpectFocus(Installer13& installer, WORD key, WORD modifier, int id) {
    Press(key, modifier);
    HWND box = nullptr;
    if (WaitUntil([&] { return (box = installer.box(kNoWarrantyTitle)) != nullptr; }, 300)) {
      ++noWarrantyBoxes;
      Press(VK_RETURN);
      if (!WaitUntil([&] { return !IsWindow(box); }, 5000)) return false;
    }
    return WaitUntil([&] { return FocusOf(installer.window()) == installer.control(id); }, 5000);
  }

  int noWarrantyBoxes = 0;
};

TEST_F(Keyboard, KeysAloneInstallThePatch) {
  const std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  SetForegroundWindow(installer.window());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == installer.window(); }, 5000));

  // The first visible button has the focus; Tab goes through the buttons
  // and the edit box and round again, Shift+Tab back.
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(installer.window()) == installer.control(kInstallId); }, 5000))
      << "Install has the focus at the start, not " << TextOf(FocusOf(installer.window()));
  for (int id : {kReadmeId, kChangeDirectoryId, kDirectoryEditId, kInstallId})
    EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, 0, id)) << "Tab to " << id;
  for (int id : {kDirectoryEditId, kChangeDirectoryId})
    EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, VK_SHIFT, id)) << "Shift+Tab to " << id;
  EXPECT_EQ(noWarrantyBoxes, 1) << "the edit box's focus changes are status evaluations: the box came once";

  // Space presses Change Directory; Escape leaves the chooser.
  Press(VK_SPACE);
  HWND chooser = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (chooser = installer.box("Choose Directory")) != nullptr; }, 10000));
  Press(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(installer.window()) == installer.control(kChangeDirectoryId); }, 5000))
      << "the focus comes back to the button that opened the chooser";

  // Back to Install, and Enter presses it; Enter answers the Caution box.
  EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, VK_SHIFT, kReadmeId));
  EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, VK_SHIFT, kInstallId));
  Press(VK_RETURN);
  HWND caution = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (caution = installer.box(kCautionTitle)) != nullptr; }, 120000));
  Press(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(caution); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return installer.status() == kCompletionText; }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(installer.window()) == installer.control(kReadmeId); }, 5000))
      << "after the install the only button, View Readme, has the focus";
  EXPECT_TRUE(FileExists(game + "\\addon\\" + kMarker));

  Press(VK_F4, VK_MENU);
  EXPECT_EQ(installer.ExitCode(10000), 0) << "Alt+F4 closes the window";
}

}  // namespace
}  // namespace driver
