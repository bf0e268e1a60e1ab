// The installer's main window: class, window, controls and the commands that
// route the user's actions to the install engine and the status display.
#pragma once

#include <windows.h>

#include "platform/resource_ids.h"

extern const char kMainWindowClass[];
extern const char kMainWindowTitle[];

ATOM RegisterMainClass(HINSTANCE instance);
// Creates and shows the window and makes the first status evaluation;
// returns 1, or 0 when the window cannot be created.
int CreateMainWindow(HINSTANCE instance, int showMode);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void CreateControls(HWND window);
void BeginInstallDisplay();
void EndInstallDisplay();

// Paints the progress bar while the install runs (WM_PAINT).
void PaintProgress(HWND window);
