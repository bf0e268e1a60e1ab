/*
 * Carries results between an install session and the record the window paints from.
 * AddUninstallEntry prepares the session, so it must run before RunInstall; RecordOutcome and
 * LogInstallDone read the finished report. RecordProgress and RecordedProgress are two halves of
 * one path: the first stores the stage values, the second rebuilds a model from them for
 * PaintProgress.
 */
#include "ui/record_install.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "texts/failure_report.h"
#include "texts/install_summary.h"
#include "ui/install_log.h"

void AddUninstallEntry(InstallSession& session) {
  char own[platform::kPathSize] = {};
  // If the path cannot be had, entryProgram stays as it was.
  if (platform::OwnProgramPath(own, sizeof own)) session.entryProgram = own;
}

void RecordOutcome(const InstallSession& session, InstallerState& state) {
  const InstallReport& report = session.report;
  state.InstallDone = report.InstallDone;
  state.InstallFailed = report.InstallFailed;
  state.ChecksumFailed = report.ChecksumFailed;
  state.WriteFailed = report.WriteFailed;
  std::snprintf(state.RefusedName, sizeof state.RefusedName, "%s", RefusedNameText(report).c_str());
  state.FolderBusy = report.folderBusy;
  // Empty without a failure, which clears any earlier text; ShowInstallFailed prefers a non-empty
  // text to the flags.
  const std::string failure = report.InstallFailed ? FailureStatusText(report) : "";
  std::snprintf(state.FailureStatus, sizeof state.FailureStatus, "%s", failure.c_str());
  // The strict comparison leaves room for the terminator, the extra byte copied. An empty or too
  // long folder leaves InstallDir unchanged instead of cut short.
  if (!session.folder.empty() && session.folder.size() < sizeof state.InstallDir)
    std::memcpy(state.InstallDir, session.folder.c_str(), session.folder.size() + 1);
}

void RecordProgress(const ProgressModel& progress, InstallerState& state) {
  state.ProgressStage = progress.ProgressStage;
  state.StageProgress[0] = progress.StageProgress[0];
  state.StageProgress[1] = progress.StageProgress[1];
  state.LastShownProgress = progress.LastShownProgress;
  state.LastProgressTick = progress.LastProgressTick;
}

float RecordedProgress(const InstallerState& state) {
  ProgressModel shown;
  shown.StageProgress[0] = state.StageProgress[0];
  shown.StageProgress[1] = state.StageProgress[1];
  return OverallProgress(shown);
}

void LogInstallDone(const InstallReport& report) {
  char summary[512];
  FormatInstallSummary(report.extraction, summary, sizeof summary);
  LogLine("Done", summary);
  FormatBackupSummary(report.backup, summary, sizeof summary);
  LogLine("Backup", summary);
  if (!report.entryNote.empty()) LogLine("Note", report.entryNote.c_str());
}
