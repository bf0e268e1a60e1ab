// The program entry of TH2Patch13.exe.
#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "engine/detect.h"
#include "platform/exit_codes.h"
#include "probes/directx_probe.h"
#include "probes/directx_probe_ahead.h"
#include "resources/embedded_payload.h"
#include "texts/status_texts.h"
#include "texts/threads_warning.h"
#include "ui/command_line.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"
#include "ui/main_window.h"
#include "ui/silent_install.h"
#include "ui/status.h"

namespace {

// A window program may have no standard error (started from the desktop it
// has none); a script that started it with one reads there why it ended.
void SayOnStandardError(const std::string& text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (!error || error == INVALID_HANDLE_VALUE) return;
  const std::string line = "TH2Patch13.exe: " + text + "\n";
  DWORD written = 0;
  WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Whether this session can show windows (a script's session or Wine
// without X cannot): a hidden window made and destroyed again.
bool HasDisplay(HINSTANCE instance) {
  HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
  if (!probe) return false;
  DestroyWindow(probe);
  return true;
}

// Without a display (a script's session, Wine without X) no window can be
// made: said where a script looks, and the exit code is not "done".
int RunWindow(HINSTANCE instance, HINSTANCE previous, int showMode) {
  if ((!previous && !RegisterMainClass(instance)) || !CreateMainWindow(instance, showMode)) {
    const char why[] = "the window cannot be opened (is there a display?); /S installs without one";
    LogLine("Not started", why);
    SayOnStandardError(why);
    return kExitFailed;
  }
  return RunMessageLoop();
}

// A box where the run may show one; false when it was not shown (silent, or
// no display for it).
bool ShowBox(const WindowCommand& command, const std::string& text, UINT icon) {
  return !command.silent && HasDisplay(GetModuleHandleA(nullptr)) &&
         MessageBoxA(nullptr, text.c_str(), kMainWindowTitle, MB_OK | icon) != 0;
}

// Switches the program cannot follow: in the log, on standard error, and in
// a box unless the run was to be silent.
int RefuseCommandLine(const WindowCommand& command) {
  LogLine("Bad command line", command.problem);
  SayOnStandardError(std::string("bad command line: ") + command.problem);
  ShowBox(command, std::string(command.problem) + "\n\n" + kWindowCommandHelp, MB_ICONERROR);
  return kExitUsage;
}

bool OpenLog(const WindowCommand& command, bool understood, const char* commandLine) {
  if (OpenInstallLog(command.logFile)) {
    LogLine("Command line", commandLine);
    return true;
  }
  const std::string why =
      std::string("the log file cannot be written: ") + command.logFile + ": " + platform::ErrorText(errno);
  SayOnStandardError(why);
  if (understood) ShowBox(command, why, MB_ICONERROR);
  return false;
}

// The DirectX probe for the runs whose install it gates, started before
// anything else so that it runs while the program starts and checks its
// payload; none for the runs that never ask it.
std::unique_ptr<DirectXProbeAhead> StartDirectXProbe(HINSTANCE instance, const WindowCommand& command,
                                                     bool understood) {
  if (!command.switches) return std::make_unique<DirectXProbeAhead>(ProbeDirectXVersion);
  if (!understood || command.help || command.task != WindowTask::kInstall) return nullptr;
  const bool screen = !command.silent || HasDisplay(instance);
  return std::make_unique<DirectXProbeAhead>(screen ? ProbeDirectXVersion : ProbeDirectXVersionWithoutDisplay);
}

// A probe cut off at the process's end in the middle of loading a library
// could leave the loader locked for the end itself: it is given a while to
// finish (it has in every run that asked it).
constexpr std::chrono::seconds kProbeGraceAtEnd{10};

int EndRun(const std::unique_ptr<DirectXProbeAhead>& directX, int code) {
  if (directX) directX->Finished(kProbeGraceAtEnd);
  CloseInstallLog();
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showMode) {
  WindowCommand command;
  const bool understood = ParseWindowCommandLine(commandLine, platform::GetEnv("TEMP"), &command);
  const std::unique_ptr<DirectXProbeAhead> directX = StartDirectXProbe(instance, command, understood);
  UseDirectXProbe(directX.get());
  DetectGameFolder(Installer.InstallDir);
  InitCommonControls();  // the folder chooser's tree view
  // A plain folder (or nothing): the program as it always was.
  if (!command.switches) {
    ApplyCommandLine(commandLine, Installer.InstallDir);
    return EndRun(directX, RunWindow(instance, previous, showMode));
  }
  const bool logged = !command.logFile[0] || OpenLog(command, understood, commandLine);
  int code = kExitOk;
  if (!understood) {
    code = RefuseCommandLine(command);
  } else if (!logged) {
    code = kExitFailed;
  } else if (command.help) {
    // Asked for, so shown also beside /S.
    if (!HasDisplay(instance) ||
        !MessageBoxA(nullptr, kWindowCommandHelp, kMainWindowTitle, MB_OK | MB_ICONINFORMATION)) {
      SayOnStandardError(std::string("the list of switches cannot be shown (is there a display?):\n") +
                         kWindowCommandHelp);
      code = kExitFailed;
    }
  } else {
    if (command.task == WindowTask::kInstall)
      if (const std::string warning = ThreadsVariableWarning(); !warning.empty()) LogLine("Warning", warning.c_str());
    ApplyCommandLine(command.folder, Installer.InstallDir);
    Payload payload;
    FindEmbeddedPayload(&payload.data, &payload.size, &payload.checksum);
    if (command.task == WindowTask::kVerify)
      code = RunSilentVerify(payload);
    else if (command.task == WindowTask::kRestore)
      code = RunSilentRestore();
    else
      code = command.silent ? RunSilentInstall(*directX, payload) : RunWindow(instance, previous, showMode);
  }
  return EndRun(directX, code);
}
