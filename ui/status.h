// Turning the installer's state into what the user sees: the status text,
// which controls are visible, and the two message boxes.
#pragma once

#include <cstdint>

#include "ui/installer_state.h"

// DirectX 8.0: the lowest version code the patch runs with.
constexpr uint32_t kLowestDirectXVersion = 0x800;

enum class StatusControl {
  kDirectoryEdit,
  kDirectoryLabel,
  kChangeDirectoryButton,
  kInstallButton,
  kReadmeButton,
  kCloseButton
};

// Answers of the No Warranty box, with the platform's values (IDOK, IDCANCEL;
// 0 when the box could not be shown).
constexpr int kBoxFailed = 0;
constexpr int kBoxOk = 1;
constexpr int kBoxCancel = 2;

// What the status evaluation needs of a window layer.
struct StatusDisplay {
  uint32_t (*probeDirectX)();
  void (*setStatusText)(const char* text);
  void (*setVisible)(StatusControl control, bool visible);
  int (*askNoWarranty)();  // returns one of the answers above; shows the box once asked
  void (*showCaution)();
  void (*pumpMessages)();
  void (*exitProgram)();  // ends the process with exit code 0; does not return
};

// One status evaluation against `display`. The first one probes DirectX; the
// third that reaches the game-folder test asks the No Warranty question
// unless it was asked already, the first after a finished install shows the
// Caution box.
void UpdateStatusWith(const StatusDisplay& display);

// The No Warranty question, asked at most once per run: true once it was
// answered with OK (or the box could not be shown), false while its box is
// still open (a call from inside the box's own message loop); Cancel ends
// the program. Install asks it before anything changes.
bool AcceptNoWarrantyWith(const StatusDisplay& display);

class DirectXProbeAhead;

// The window's status evaluation and question (Windows builds only). The
// first evaluation waits for `probe`, started at program start (none: it
// probes then).
void UseDirectXProbe(DirectXProbeAhead* probe);
void UpdateStatus();
bool AcceptNoWarranty();

// The painted progress bar for an overall fraction: where its black part ends
// and the percentage text.
struct ProgressBarPaint {
  int32_t filledRight;
  char percent[16];
};
ProgressBarPaint LayoutProgressBar(const ProgressRectangle& bar, float fraction);
