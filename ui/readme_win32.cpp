#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include "texts/readme.h"
#include "ui/show_readme.h"

void ShowReadme() {
  // One path buffer for the whole run, as the shell may read it late.
  static char path[platform::kPathSize];
  if (!WriteReadmeFile(path)) return;
  ShellExecuteA(GetDesktopWindow(), "open", path, nullptr, "", SW_SHOW);
}
