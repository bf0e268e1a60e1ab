#include "ui/installer_state.h"

#include <cstring>

#include "platform/platform.h"

InstallerState Installer;

namespace {
const ProgressRectangle kProgressBar = {78, 290, 442, 310};

// Runs before main: the state starts zeroed with the bar's rectangle set.
struct StateInit {
  StateInit() { ResetInstallerState(); }
} gStateInit;
}  // namespace

void ResetInstallerState() {
  std::memset(&Installer, 0, sizeof Installer);
  Installer.ProgressRect = kProgressBar;
}
