// th2patch13: the Linux front end of the installer, the same engine and
// embedded payload as the window program, driven from a terminal. Run
// "th2patch13 --help" for its command line.
#include <cstdio>
#include <string>

#include "cli/game_folder.h"
#include "cli/game_search.h"
#include "cli/options.h"
#include "cli/payload_list.h"
#include "cli/progress_line.h"
#include "cli/registry_record.h"
#include "cli/restore_verify.h"
#include "cli/show_readme.h"
#include "cli/wrap_text.h"
#include "engine/game_folder.h"
#include "engine/install.h"
#include "payload/extract.h"
#include "platform/exit_codes.h"
#include "platform/platform.h"
#include "platform/std_streams.h"
#include "resources/embedded_payload.h"
#include "texts/failure_report.h"
#include "texts/install_summary.h"
#include "texts/status_texts.h"
#include "texts/terminal_texts.h"
#include "texts/threads_warning.h"

#ifndef TH2_VERSION
// The build can define TH2_VERSION as a string literal; without that, --version prints "th2patch13
// unknown".
#define TH2_VERSION "unknown"
#endif

namespace {

int ListEntries(const Payload& payload) {
  if (!payload.data) {
    std::fprintf(stderr, "th2patch13: no payload embedded\n");
    return kExitFailed;
  }
  return ListPayload(payload.data, payload.size) ? kExitOk : kExitFailed;
}

void PrintSummary(const InstallSession& session) {
  char summary[512];
  FormatInstallSummary(session.report.extraction, summary, sizeof summary);
  PutWrapped(std::string("\n") + summary + "\n", stdout);
  FormatBackupSummary(session.report.backup, summary, sizeof summary);
  PutWrapped(std::string(summary) + "\n", stdout);
  PrintRegistryRecord(session.folder);
}

int Install(const CliOptions& options, const Payload& payload) {
  // --threads wins over the variable, which is then not looked at.
  if (!options.threads)
    if (const std::string warning = ThreadsVariableWarning(); !warning.empty())
      std::fprintf(stderr, "th2patch13: warning: %s.\n", warning.c_str());
  char folder[platform::kPathSize] = {};
  if (const int code = ChooseGameFolder(options, folder); code != kExitOk) return code;
  PutWrapped(std::string("Game folder: ") + folder + "\n\n" +
                 (HasCurrentVersionMarker(folder) ? kTerminalCurrentVersionText : kTerminalOlderVersionText) + "\n\n",
             stderr, {folder});
  const std::string question = std::string(kNoWarrantyTitle) + "\n\n" + kTerminalNoWarrantyText +
                               "\n\nInstall the patch into " + folder +
                               "? Any answer but y leaves the game folder as it is.";
  if (!ConfirmOrYes(options, question.c_str(), folder)) {
    std::fprintf(stderr, "Nothing was installed.\n");
    return kExitDeclined;
  }

  // From here a Ctrl-C reaches the extraction's stop flag instead of killing
  // the process half-way through a file.
  InstallInterruptHandler();
  InstallSession session(folder, payload);
  session.threads = options.threads;
  session.announce = [](const char* text) { std::fprintf(stderr, "%s\n", text); };
  ProgressLine line;
  session.progress.show = [&line](float fraction) { line.Draw(fraction); };
  const InstallReport& report = RunInstall(session);
  // The model's last report falls a little short of the end; a finished
  // install shows the full bar.
  line.End(report.InstallDone);

  const int code = InstallExitCode(report);
  if (code == kExitOk && report.recovered)
    std::fprintf(stderr, "An unfinished earlier install was found and undone before this one.\n");
  if (code != kExitOk) {
    PutWrapped(FailureReport(report, Wording::kTerminal), stderr, {session.folder, report.extraction.failedName});
    return code;
  }
  PutWrapped(std::string(kTerminalCompletionText) + "\n", stdout);
  PrintSummary(session);
  return kExitOk;
}

int Run(int argc, char** argv) {
  CliOptions options;
  if (!ParseCliOptions(argc, argv, &options, stderr)) {
    std::fprintf(stderr, "Try 'th2patch13 --help'.\n");
    return kExitUsage;
  }
  Payload payload;
  FindEmbeddedPayload(&payload.data, &payload.size, &payload.checksum);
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
      return ListEntries(payload);
    case CliMode::kListGames:
      return ListGamesCommand(options);
    case CliMode::kRestore:
      return RestoreCommand(options);
    case CliMode::kVerify:
      return VerifyCommand(options, payload);
    case CliMode::kInstall:
      break;
  }
  return Install(options, payload);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed descriptor 2 would otherwise be
  // taken by the journal or the pack, and the bar written into it.
  OpenClosedStandardStreams();
  return FinishStandardOutput("th2patch13", Run(argc, argv));
}
