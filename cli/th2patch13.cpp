// th2patch13: the Linux front end of the installer, the same engine and
// embedded payload as the window program, driven from a terminal. Run
// "th2patch13 --help" for its command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/game_folder.h"
#include "cli/options.h"
#include "cli/payload_list.h"
#include "cli/progress_line.h"
#include "cli/restore_verify.h"
#include "cli/show_readme.h"
#include "engine/exit_codes.h"
#include "engine/extract.h"
#include "engine/install.h"
#include "engine/install_summary.h"
#include "engine/installer_state.h"
#include "engine/progress.h"
#include "platform/platform.h"
#include "ui/failure_report.h"
#include "ui/status_texts.h"

#ifndef TH2_VERSION
// The build can define TH2_VERSION as a string literal; without that, --version prints "th2patch13
// unknown".
#define TH2_VERSION "unknown"
#endif

namespace {

// Needs no game folder: the list comes straight from the payload resource embedded in this
// program.
int ListEntries() {
  const unsigned char* data;
  uint32_t size;
  if (!platform::FindResourceData(kPayloadResource, &data, &size)) {
    std::fprintf(stderr, "th2patch13: no payload embedded\n");
    return kExitFailed;
  }
  return ListPayload(data, size) ? kExitOk : kExitFailed;
}

// Uses standard error so that these lines stay out of the completion text and the summary, which
// go to standard output.
void Announce(const char* text) { std::fprintf(stderr, "%s\n", text); }

// A missing registry record only produces a note. Install still returns kExitOk after it, because
// the install itself has succeeded by then.
void PrintSummary() {
  char summary[512];
  FormatInstallSummary(summary, sizeof summary);
  std::printf("\n%s\n", summary);

  char recorded[276] = {}, expected[276] = {};
  // Reads the folder value back and compares it with the registry form of the folder just
  // installed into, so a value left by an install elsewhere counts as not recorded. The comparison
  // is byte for byte, so a difference in letter case alone also leads to the note.
  if (!platform::RegistryFormOfPath(Installer.InstallDir, expected, sizeof expected) ||
      !platform::RegistryReadString(kGameRegistryKey, kFolderValue, recorded, sizeof recorded - 1) ||
      std::strcmp(recorded, expected) != 0) {
    std::fprintf(stderr,
                 "Note: the folder was not recorded in the Wine registry (no system.reg in the prefix, a "
                 "wineserver is running for it, or the name is not UTF-8).\n");
    return;
  }
  std::printf("Recorded in the Wine registry as %s\n", recorded);
}

int Install(const CliOptions& options) {
  // The folder has to be settled first: the texts and the question below show
  // Installer.InstallDir.
  if (!ChooseGameFolder(options)) return kExitNoGame;
  std::fprintf(stderr, "%s\n\nGame folder: %s\n\n", HasCurrentVersionMarker() ? kCurrentVersionText : kOlderVersionText,
               Installer.InstallDir);
  const std::string question = std::string(kNoWarrantyTitle) + "\n\n   " + kNoWarrantyText +
                               "\n\nInstall the patch into " + Installer.InstallDir + "?";
  // Declining ends here, before RunInstall, and has its own exit code so that a script can tell it
  // from a failure.
  if (!ConfirmOrYes(options, question.c_str())) {
    std::fprintf(stderr, "Nothing was installed.\n");
    return kExitDeclined;
  }

  // From here a Ctrl-C reaches the extraction's stop flag instead of killing
  // the process half-way through a file.
  InstallInterruptHandler();
  // The announcer and the progress line are set up before RunInstall so that its first messages
  // and reports have somewhere to go.
  SetInstallAnnouncer(Announce);
  StartProgressLine();
  RunInstall();
  // The model's last report falls a little short of the end; a finished
  // install shows the full bar.
  if (Installer.InstallDone) SetProgress(1.0f);
  EndProgressLine();

  const int code = InstallExitCode();
  if (code == kExitOk && LastInstall.recovered)
    std::fprintf(stderr, "An unfinished earlier install was found and undone before this one.\n");
  // A failed install prints the report alone; the completion text and the summary belong to
  // success.
  if (code != kExitOk) {
    std::fputs(FailureReport().c_str(), stderr);
    return code;
  }
  std::printf("%s\n", kCompletionText);
  PrintSummary();
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  if (!ParseCliOptions(argc, argv, &options, stderr)) {
    std::fprintf(stderr, "Try 'th2patch13 --help'.\n");
    return kExitUsage;
  }
  switch (options.mode) {
    case CliMode::kHelp:
      PrintCliHelp(stdout);
      return kExitOk;
    case CliMode::kVersion:
      std::printf("th2patch13 %s\n", TH2_VERSION);
      return kExitOk;
    case CliMode::kReadme:
      return ShowReadmeFile();
    case CliMode::kList:
      return ListEntries();
    case CliMode::kRestore:
      return RestoreCommand(options);
    case CliMode::kVerify:
      return VerifyCommand(options);
    // Installing is the one mode that leaves the switch, so the return after it is reached for an
    // install.
    case CliMode::kInstall:
      break;
  }
  return Install(options);
}
