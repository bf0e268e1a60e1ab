// The program entry of TH2Patch13.exe.
#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>

#include "engine/detect.h"
#include "engine/installer_state.h"
#include "ui/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showMode) {
  DetectGameFolder();
  InitCommonControls();  // the folder chooser's tree view
  ApplyCommandLine(commandLine);
  if (!previous && !RegisterMainClass(instance)) return 0;
  if (!CreateMainWindow(instance, showMode)) return 0;

  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 0;  // no message to return
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
