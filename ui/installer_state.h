// The window program's record: the folder in its edit box, the outcome of
// its one install, what its status display has shown, its window handles
// and the bar it paints. The engine knows none of it: the window fills an
// install session from it and writes the outcome back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

struct ProgressRectangle {
  int32_t left, top, right, bottom;
};

struct InstallerState {
  char InstallDir[platform::kPathSize];  // the game folder, at most 259 characters

  // Outcome of the install attempt.
  bool InstallDone;
  bool InstallFailed;
  bool ChecksumFailed;
  bool WriteFailed;
  bool FolderBusy;  // refused: another program held the game folder
  bool InstallRunning;
  char RefusedName[1024];    // an install refused for an entry's name: the entry and why (RefusedNameText)
  char FailureStatus[4096];  // a failed install's status text, with its cause (FailureStatusText)

  // Status display.
  bool DirectXProbed;
  uint32_t DirectXVersion;
  bool CautionShown;
  uint32_t StatusPasses;
  bool NoWarrantyAsked;     // the box was shown (or is open now)
  bool NoWarrantyAccepted;  // and answered with OK (or could not be shown)

  // Window handles (HINSTANCE and HWND on Windows; absent elsewhere).
  void* Instance;
  void* MainWindow;
  void* TitleLabel;
  void* StatusLabel;
  void* DirectoryLabel;
  void* DirectoryEdit;
  void* ChangeDirectoryButton;
  void* InstallButton;
  void* ReadmeButton;
  void* CloseButton;  // shown after the install

  // Progress model.
  int32_t ProgressStage;
  float StageProgress[2];
  float LastShownProgress;
  uint32_t LastProgressTick;
  ProgressRectangle ProgressRect;
};

extern InstallerState Installer;

// Resets the record to its start state (tests and the start of the program).
void ResetInstallerState();
