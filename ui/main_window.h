// The installer's main window: class, window, controls and the commands that
// route the user's actions to the install engine and the status display.
#pragma once

#include <windows.h>

#include "platform/resource_ids.h"

extern const char kMainWindowClass[];

ATOM RegisterMainClass(HINSTANCE instance);
// Creates and shows the window and makes the first status evaluation;
// returns 1, or 0 when the window cannot be created.
int CreateMainWindow(HINSTANCE instance, int showMode);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void CreateControls(HWND window);
void BeginInstallDisplay();
void EndInstallDisplay();

// The message loop, with the dialog manager's keys: Tab and Shift+Tab move
// between the visible buttons and the edit box, Enter and Space press the
// focused button. Returns the quit message's code.
int RunMessageLoop();
// After a status evaluation: a focus that went with a hidden control (or
// never was on one) moves to the first visible button.
void KeepKeyboardFocus();

// Paints the progress bar while the install runs (WM_PAINT).
void PaintProgress(HWND window);
