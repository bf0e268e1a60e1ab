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

GUITHREADINFO ThreadInfoOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) info = {};
  return info;
}

HWND FocusOf(HWND window) { return ThreadInfoOf(window).hwndFocus; }

// Where the keyboard went instead, for the failure messages.
std::string FocusReport(HWND window) {
  GUITHREADINFO info = ThreadInfoOf(window);
  auto name = [&](HWND w) -> std::string {
    if (!w) return "none";
    if (w == window) return "the window";
    if (w == GetDesktopWindow()) return "the desktop";
    return "\"" + TextOf(w) + "\"";
  };
  return "focus: " + name(info.hwndFocus) + ", active: " + name(info.hwndActive) +
         ", foreground: " + name(GetForegroundWindow());
}

// Keys go to the foreground window, so a key is pressed only once its
// window is in front.
bool InFront(HWND window) {
  return WaitUntil([&] { return GetForegroundWindow() == window; }, 10000);
}

// Gives the foreground back to the window if the desktop has it. Wine
// without a window manager, on a loaded machine, sometimes leaves the
// foreground with the desktop when a box closes; a window manager would give
// it back to the box's owner, and so does this.
void ReclaimFromDesktop(HWND window) {
  HWND front = GetForegroundWindow();
  if (!front || front == GetDesktopWindow()) SetForegroundWindow(window);
}

bool BackInFront(HWND window) {
  return WaitUntil([&] { return GetForegroundWindow() == window; }, 10000, [&] { ReclaimFromDesktop(window); });
}

// True once the window's thread has come back to its message loop (or to a
// box's): whatever the key it handled last set off has finished or shows
// its box by then.
bool HandledSoFar(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
}

// Waits until control `id` of the installer's window has the focus.
bool FocusComesTo(const Installer13& installer, int id) {
  return WaitUntil([&] { return FocusOf(installer.window()) == installer.control(id); }, 10000,
                   [&] { ReclaimFromDesktop(installer.window()); });
}

// Presses Enter in the box and waits until it is gone and the window is
// back in front.
bool AnswerWithEnter(HWND box, HWND window) {
  if (!InFront(box)) return false;
  Press(VK_RETURN);
  return WaitUntil([&] { return !IsWindow(box); }, 10000) && BackInFront(window);
}

class Keyboard : public Driver {
 protected:
  // Presses `key` and answers the No Warranty box with Enter if the key
  // brought it up; then waits until control `id` has the focus.
  bool PressAndExpectFocus(Installer13& installer, WORD key, WORD modifier, int id) {
    if (!BackInFront(installer.window())) return false;
    Press(key, modifier);
    HWND box = nullptr;
    auto boxShown = [&] { return (box = installer.box(kNoWarrantyTitle)) != nullptr; };
    // The box comes from the status evaluation of the focus change, after
    // the focus moved.
    if (!WaitUntil([&] { return FocusOf(installer.window()) == installer.control(id) || boxShown(); }, 10000))
      return false;
    if (!HandledSoFar(installer.window())) return false;
    if (WaitUntil(boxShown, 300)) {
      ++noWarrantyBoxes;
      if (!AnswerWithEnter(box, installer.window())) return false;
    }
    return FocusComesTo(installer, id);
  }

  int noWarrantyBoxes = 0;
};

TEST_F(Keyboard, KeysAloneInstallThePatch) {
  const std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  ASSERT_TRUE(BackInFront(installer.window())) << FocusReport(installer.window());

  // The first visible button has the focus; Tab goes through the buttons
  // and the edit box and round again, Shift+Tab back.
  ASSERT_TRUE(FocusComesTo(installer, kInstallId))
      << "Install has the focus at the start; " << FocusReport(installer.window());
  for (int id : {kReadmeId, kChangeDirectoryId, kDirectoryEditId, kInstallId})
    EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, 0, id))
        << "Tab to " << id << "; " << FocusReport(installer.window());
  for (int id : {kDirectoryEditId, kChangeDirectoryId})
    EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, VK_SHIFT, id))
        << "Shift+Tab to " << id << "; " << FocusReport(installer.window());
  EXPECT_EQ(noWarrantyBoxes, 1) << "the edit box's focus changes are status evaluations: the box came once";

  // Space presses Change Directory; Escape leaves the chooser.
  Press(VK_SPACE);
  HWND chooser = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (chooser = installer.box("Choose Directory")) != nullptr; }, 10000));
  ASSERT_TRUE(InFront(chooser)) << FocusReport(installer.window());
  Press(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 10000));
  ASSERT_TRUE(BackInFront(installer.window())) << FocusReport(installer.window());
  EXPECT_TRUE(FocusComesTo(installer, kChangeDirectoryId))
      << "the focus comes back to the button that opened the chooser; " << FocusReport(installer.window());

  // Back to Install, and Enter presses it; Enter answers the Caution box.
  EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, VK_SHIFT, kReadmeId)) << FocusReport(installer.window());
  EXPECT_TRUE(PressAndExpectFocus(installer, VK_TAB, VK_SHIFT, kInstallId)) << FocusReport(installer.window());
  ASSERT_TRUE(BackInFront(installer.window())) << FocusReport(installer.window());
  Press(VK_RETURN);
  HWND caution = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (caution = installer.box(kCautionTitle)) != nullptr; }, 120000));
  ASSERT_TRUE(AnswerWithEnter(caution, installer.window())) << FocusReport(installer.window());
  ASSERT_TRUE(WaitUntil([&] { return installer.status() == kCompletionText; }, 10000));
  EXPECT_TRUE(FocusComesTo(installer, kReadmeId))
      << "after the install the only button, View Readme, has the focus; " << FocusReport(installer.window());
  EXPECT_TRUE(FileExists(game + "\\addon\\" + kMarker));

  ASSERT_TRUE(BackInFront(installer.window())) << FocusReport(installer.window());
  Press(VK_F4, VK_MENU);
  EXPECT_EQ(installer.ExitCode(10000), 0) << "Alt+F4 closes the window";
}

}  // namespace
}  // namespace driver
