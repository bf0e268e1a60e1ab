// th2patch13 [--yes] [--readme] [--list] [GAME_DIR]
//
// The Linux front end of the installer: the same engine and embedded payload
// as the window program, driven from a terminal.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/failure_report.h"
#include "cli/payload_list.h"
#include "cli/progress_line.h"
#include "engine/detect.h"
#include "engine/extract.h"
#include "engine/install.h"
#include "engine/installer_state.h"
#include "engine/progress.h"
#include "platform/platform.h"
#include "ui/status_texts.h"

extern char** environ;

namespace {

enum Exit { kSuccess = 0, kFailed = 1, kUsage = 2, kNotFound = 3, kCancelled = 4, kInterrupted = 130 };

struct Options {
  bool yes = false;
  bool readme = false;
  bool list = false;
  const char* folder = nullptr;
};

int Usage() {
  std::fprintf(stderr,
               "usage: th2patch13 [--yes] [GAME_DIR]   install the patch (detects the folder when none is given)\n"
               "       th2patch13 --readme             write the readme to the temporary folder and open it\n"
               "       th2patch13 --list               list the payload and where each entry goes\n");
  return kUsage;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--yes") == 0 || std::strcmp(arg, "-y") == 0)
      options->yes = true;
    else if (std::strcmp(arg, "--readme") == 0)
      options->readme = true;
    else if (std::strcmp(arg, "--list") == 0)
      options->list = true;
    else if (arg[0] != '-' && !options->folder)
      options->folder = arg;
    else
      return false;
  }
  return true;
}

bool Confirm() {
  std::printf("%s\n\n   %s\n\nInstall the patch into %s? [y/N] ", kNoWarrantyTitle, kNoWarrantyText,
              Installer.InstallDir);
  std::fflush(stdout);
  char answer[16] = {};
  if (!std::fgets(answer, sizeof answer, stdin)) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

// Starts xdg-open on the file without a shell: the path comes from the
// environment and must not be able to change what runs. False when there is
// no xdg-open or it failed.
bool OpenWithViewer(const std::string& path) {
  std::string file = path;
  char program[] = "xdg-open";
  char* argv[] = {program, file.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int started = posix_spawnp(&child, program, &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (started != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int ShowReadme() {
  const unsigned char* data;
  uint32_t size;
  if (!platform::FindResourceData(kReadmeResource, &data, &size)) {
    std::fprintf(stderr, "th2patch13: no readme embedded\n");
    return kFailed;
  }
  const char* temp = platform::GetEnv("TEMP");
  if (!temp || !*temp) temp = platform::GetEnv("TMPDIR");
  std::string path = std::string(temp && *temp ? temp : "/tmp") + "/TEMP_TH2_v13_Readme.rtf";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file && std::fwrite(data, 1, size, file) == size;
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "th2patch13: cannot write %s\n", path.c_str());
    return kFailed;
  }
  if (!OpenWithViewer(path)) std::printf("%s\n", path.c_str());
  return kSuccess;
}

int ListEntries() {
  const unsigned char* data;
  uint32_t size;
  if (!platform::FindResourceData(kPayloadResource, &data, &size)) {
    std::fprintf(stderr, "th2patch13: no payload embedded\n");
    return kFailed;
  }
  return ListPayload(data, size) ? kSuccess : kFailed;
}

void Announce(const char* text) { std::printf("%s\n", text); }

void PrintSummary() {
  std::printf(
      "\n%u files written (%llu bytes), %u entries packed into patch13.pak (%llu bytes), %u empty or \".scc\" entries "
      "dropped",
      Extraction.saved, static_cast<unsigned long long>(Extraction.savedBytes), Extraction.packed,
      static_cast<unsigned long long>(Extraction.packedBytes), Extraction.dropped);
  if (Extraction.refused) std::printf(", %u refused by the pack", Extraction.refused);
  std::printf(".\n");

  char recorded[276] = {};
  if (!platform::RegistryReadString(kGameRegistryKey, kFolderValue, recorded, sizeof recorded - 1) ||
      std::strcmp(recorded, Installer.InstallDir) != 0)
    std::printf(
        "Note: the folder was not recorded in the Wine registry (no system.reg in the prefix, or a "
        "wineserver is running for it).\n");
}

int Install(const Options& options) {
  if (options.folder)
    ApplyCommandLine(options.folder);
  else
    DetectGameFolder();

  if (!IsGameFolder()) {
    std::printf("%s\n", kNotFoundText);
    if (Installer.InstallDir[0]) std::printf("\n(looked in %s)\n", Installer.InstallDir);
    return kNotFound;
  }
  std::printf("%s\n\nGame folder: %s\n\n", HasCurrentVersionMarker() ? kCurrentVersionText : kOlderVersionText,
              Installer.InstallDir);
  if (!options.yes && !Confirm()) {
    std::printf("Nothing was installed.\n");
    return kCancelled;
  }

  // From here a Ctrl-C reaches the extraction's stop flag instead of killing
  // the process half-way through a file.
  InstallInterruptHandler();
  SetInstallAnnouncer(Announce);
  StartProgressLine();
  RunInstall();
  // The model's last report falls a little short of the end; a finished
  // install shows the full bar.
  if (Installer.InstallDone) SetProgress(1.0f);
  EndProgressLine();

  if (Installer.InstallFailed) {
    std::fputs(FailureReport().c_str(), stdout);
    return Ace.errorCode == kAceInterrupted ? kInterrupted : kFailed;
  }
  std::printf("\n%s\n", kCompletionText);
  PrintSummary();
  return kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options) || (options.readme && options.list)) return Usage();
  if (options.readme) return ShowReadme();
  if (options.list) return ListEntries();
  return Install(options);
}
