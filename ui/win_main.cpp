// The program entry of TH2Patch13.exe.
#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>

#include <string>

#include "engine/detect.h"
#include "platform/exit_codes.h"
#include "probes/directx_probe.h"
#include "resources/embedded_payload.h"
#include "texts/status_texts.h"
#include "texts/threads_warning.h"
#include "ui/command_line.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"
#include "ui/main_window.h"
#include "ui/silent_install.h"

namespace {

int RunWindow(HINSTANCE instance, HINSTANCE previous, int showMode) {
  if (!previous && !RegisterMainClass(instance)) return 0;
  if (!CreateMainWindow(instance, showMode)) return 0;
  return RunMessageLoop();
}

// Switches the program cannot follow: said in a box, unless it was asked to
// be silent.
int RefuseCommandLine(const WindowCommand& command) {
  if (!command.silent) {
    const std::string text = std::string(command.problem) + "\n\n" + kWindowCommandHelp;
    MessageBoxA(nullptr, text.c_str(), kMainWindowTitle, MB_OK | MB_ICONERROR);
  }
  return kExitUsage;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showMode) {
  DetectGameFolder(Installer.InstallDir);
  InitCommonControls();  // the folder chooser's tree view
  WindowCommand command;
  const bool understood = ParseWindowCommandLine(commandLine, &command);
  // A plain folder (or nothing): the program as it always was.
  if (!command.switches) {
    ApplyCommandLine(commandLine, Installer.InstallDir);
    return RunWindow(instance, previous, showMode);
  }
  if (!understood) return RefuseCommandLine(command);
  if (command.help) {
    MessageBoxA(nullptr, kWindowCommandHelp, kMainWindowTitle, MB_OK | MB_ICONINFORMATION);
    return kExitOk;
  }
  if (command.logFile[0] && !OpenInstallLog(command.logFile)) {
    if (!command.silent) {
      const std::string text = std::string("The log file cannot be written:\n") + command.logFile;
      MessageBoxA(nullptr, text.c_str(), kMainWindowTitle, MB_OK | MB_ICONERROR);
    }
    return kExitFailed;
  }
  if (command.task == WindowTask::kInstall)
    if (const std::string warning = ThreadsVariableWarning(); !warning.empty()) LogLine("Warning", warning.c_str());
  ApplyCommandLine(command.folder, Installer.InstallDir);
  Payload payload;
  FindEmbeddedPayload(&payload.data, &payload.size, &payload.checksum);
  int code;
  if (command.task == WindowTask::kVerify)
    code = RunSilentVerify(payload);
  else if (command.task == WindowTask::kRestore)
    code = RunSilentRestore();
  else
    code = command.silent ? RunSilentInstall(ProbeDirectXVersion, payload) : RunWindow(instance, previous, showMode);
  CloseInstallLog();
  return code;
}
