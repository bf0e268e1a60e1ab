// The installer's one process-wide record, and the game-folder rules every
// other part of the engine builds on.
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
  bool InstallRunning;

  // Status display.
  bool DirectXProbed;
  uint32_t DirectXVersion;
  bool CautionShown;
  uint32_t StatusPasses;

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

// Game-installation constants.
extern const char* const kGameRegistryKey;
extern const char* const kFolderValue;
extern const char* const kUninstallKey;
extern const char* const kUninstallValue;
extern const char* const kDefaultFolder;
extern const char* const kGameExecutable;
extern const char* const kGameDataPack;
extern const char* const kVersionMarkers[3];  // addon, saved, logs

// Appends `separator` unless the text already ends in it; a text that fills
// its 260-byte buffer (259 characters) receives nothing.
void AppendSeparator(char* text, char separator);

// A path inside the game folder: at most kGameFolderLimit characters of
// InstallDir, a backslash, then as much of `relative` as keeps the whole
// within kGamePathLimit characters.
constexpr std::size_t kGameFolderLimit = 268;
constexpr std::size_t kGamePathLimit = 272;
struct GamePath {
  char text[276];
};
static_assert(sizeof(GamePath::text) > kGamePathLimit, "a game path and its terminator fit the buffer");
static_assert(kGameFolderLimit + 1 < kGamePathLimit, "the separator always fits after the folder");
GamePath JoinGamePath(const char* relative);

// "thold.exe" and "data.pak" are there, or the folder holds an install that
// did not finish (which may have moved "thold.exe" aside for a moment).
bool IsGameFolder();
bool HasCurrentVersionMarker();
